// The whole of a file that a bus file names or is, read with the faults worded as a bus file's.
#pragma once

#include "files/bus_file.h"

#include <filesystem>
#include <string>

namespace vq::files {

// The bytes of the file at `path`; a fault names `file`, `line` and `key`, with `subject` (the
// path as the bus file gives it, in quotes and followed by a blank, or nothing) before the
// system's reason: "cannot be read: No such file or directory.".
std::string ReadWhole(const std::filesystem::path& path, const std::string& file, int line,
                      const std::string& key, const std::string& subject, FileKinds kinds);

} // namespace vq::files
