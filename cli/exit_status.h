// The exit statuses of vq824t-btr: the one table that the code returns from, and that --help,
// the manual page (made from --help) and the README show.
#pragma once

#include <string_view>

namespace vq::cli {

inline constexpr int kStatusOk = 0;
inline constexpr int kStatusBusFails = 1;
inline constexpr int kStatusRejected = 2;
inline constexpr int kStatusFault = 3;
inline constexpr int kStatusInputOutputFailure = 4;
inline constexpr int kStatusOutOfMemory = 5;

struct ExitStatus {
    int status;
    std::string_view meaning; // one sentence, plain text (no table or markup characters)
};

inline constexpr ExitStatus kExitStatuses[] = {
    {kStatusOk, "results listed, \"Baudrate unreachable\", or no usable setting (the C format "
                "says so in a comment); with --bus: the bus passes"},
    {kStatusBusFails, "with --bus: a node or a pair of nodes fails"},
    {kStatusRejected, "usage error: a text that is no number, an option that does not fit the run "
                      "or the format, an SJW above the setting's largest, an input out of range, "
                      "a BTR value the module cannot take, a bus file that cannot be used"},
    {kStatusFault, "arithmetic fault (inputs below about 1e-300); what was found before stays "
                   "written"},
    {kStatusInputOutputFailure, "input or output failure: the input could not be read or the "
                                "results could not be written (a closed pipe ends quietly)"},
    {kStatusOutOfMemory, "out of memory; what was found before stays written"},
};

// Called inside a catch block: the status of the fault being handled, by its type. An input the
// program refuses (InvalidArgument and what derives from it: a bus file's fault, a usage error,
// a record rejected) gives kStatusRejected, a failed read or write (cli/streams.h)
// kStatusInputOutputFailure, std::bad_alloc kStatusOutOfMemory, any other kStatusFault.
int StatusOfCurrentFault();

// How --batch combines the statuses of its lines.
inline constexpr std::string_view kBatchStatus =
    "With --batch: the largest status a single pair would have given (a line that is not two "
    "fields counts as 2), or 4 after a failed read or write.";

} // namespace vq::cli
