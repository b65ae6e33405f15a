// The window program's own command line: --help and --version, answered before Qt starts (so
// that they need no display), and the check that nothing is left once Qt has taken its own
// options (-platform, -style, ...).
#pragma once

#include <optional>

namespace vq::app {

// The status of a usage error.
inline constexpr int kUsageErrorStatus = 2;

// With -h/--help or -V/--version among the arguments, writes the usage or the version on standard
// output and gives the status to end with (0); nothing when the program is to start.
std::optional<int> AnswerInformationOptions(int argc, const char* const* argv);

// `argc` and `argv` as QApplication leaves them, its own options taken: with an argument left,
// says so in one line on standard error and gives kUsageErrorStatus; nothing when none is left.
std::optional<int> RefuseLeftArguments(int argc, const char* const* argv);

} // namespace vq::app
