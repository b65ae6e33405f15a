// vq824t-btr, the bit-timing search for scripts: the window's texts for one CPU frequency and
// baud rate, the same for many pairs read from a stream, the proposals as CSV or JSON records,
// and the fields of a given register value.
#pragma once

#include "cli/streams.h"

namespace vq::cli {

// Exit statuses of the command line.
inline constexpr int kStatusOk = 0;                 // results listed, or "Baudrate unreachable"
inline constexpr int kStatusBusFails = 1;           // --bus: a node or a pair fails
inline constexpr int kStatusRejected = 2;           // usage error, input out of range
inline constexpr int kStatusFault = 3;              // the computation failed (arithmetic fault)
inline constexpr int kStatusInputOutputFailure = 4; // the input or the output failed
inline constexpr int kStatusOutOfMemory = 5;        // memory ran out

// Runs the command line `argv` (argv[0] is the program name) with `in` as standard input, `out`
// as standard output and `err` as standard error, and returns the exit status. Every fault ends
// here as a message; nothing is thrown.
int RunCli(int argc, const char* const* argv, Input& in, Output& out, Output& err);

} // namespace vq::cli
