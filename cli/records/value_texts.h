// The texts of single values in the command line's records: a double as its shortest text, as a
// JSON number, and a text as a JSON string. Every double of the records is written by
// WriteShortestDouble.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq::cli {

// Writes the shortest text that reads back as `value`, with "." whatever the locale, in plain
// digits ("400000", "0.00001") when they fit in 32 characters, else with an exponent ("1e-300"),
// at `first`; at most kLongestDouble characters. Returns their end.
inline constexpr std::size_t kLongestDouble = 32;
char* WriteShortestDouble(char* first, double value);
void AppendShortestDouble(std::string& text, double value);

// `value` as a JSON number that a reader takes for floating point ("500000.0", "0.5", "1e-300"),
// or null when it is not finite; at most kLongestDouble + 2 characters.
char* WriteJsonNumber(char* first, double value);
void AppendJsonNumber(std::string& text, double value);

// `text` as a JSON string with its quotes ("\"a \\\"b\\\"\""): quotes, backslashes and control
// characters escaped, these as \u00XX (below U+0020, DEL and the C1 controls U+0080 to U+009F, so
// that no reader's terminal is driven by them); the text is UTF-8.
void AppendJsonString(std::string& text, std::string_view value);

} // namespace vq::cli
