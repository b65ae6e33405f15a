// vq824t-btr, the bit-timing search for scripts: the window's texts for one CPU frequency and
// baud rate, the same for many pairs read from a stream, the proposals as records, the standard
// rates, the clock to fit, the meaning of a register value, and the VQ824T on a real bus.
//
// RunCli reads the command line (cli/options.h), hands it to the run it asks for (one file each,
// cli/run_*.h), and is the one place where a fault becomes a message and an exit status: the
// runs throw, and cli/exit_status.h gives each fault type its status. Every message on standard
// error starts with the program's name (cli/messages.h).
#pragma once

#include "cli/exit_status.h"
#include "cli/streams.h"

namespace vq::cli {

// Runs the command line `argv` (argv[0] is the program name) with `in` as standard input, `out`
// as standard output and `err` as standard error, and returns the exit status. Every fault ends
// here as a message; nothing is thrown.
int RunCli(int argc, const char* const* argv, Input& in, Output& out, Output& err);

} // namespace vq::cli
