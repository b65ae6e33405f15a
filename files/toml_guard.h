// The guard in front of the TOML library: a bounded scan of a bus file's text that refuses,
// before toml++ parses it, what would crash the parser or take memory far beyond what any bus
// needs. toml++ recurses once per level of the tree it builds (each component of a dotted key or
// a [table.header], each inline table or array) when it settles source positions and when the
// tree is destroyed, and its own nesting limit counts only inline values; a tree's size grows
// with each key and value, at a few hundred bytes each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq::files {

// The most levels a bus file's keys, table headers and inline tables and arrays may nest: a bus
// file needs 3 (node, a node's table, its key), and any other file is refused for its first
// unknown key long before this.
inline constexpr int kDeepestTomlNesting = 16;

// The most keys and values a bus file may hold (each component of a dotted key, each table
// header, each element of an array): a bus of 1,000 nodes written with every key of its longest
// timing form holds 11,002.
inline constexpr std::size_t kMostTomlValues = 20000;

// Refuses `text`, read from a file named `file`, when its keys and values nest deeper than
// kDeepestTomlNesting or number more than kMostTomlValues, and where it holds a character that
// toml++ 3.3's white-space test cannot take where it would test it. Throws BusFileError naming
// the file and the line, with the key "(TOML)".
void GuardTomlText(std::string_view text, const std::string& file);

} // namespace vq::files
