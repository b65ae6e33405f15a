// `vq824t-btr CPU_MHZ BAUD_BD`: one pair's search, written by a result writer: the window's list
// (--format text) or the records of its proposals (csv, json, table, c). Both kinds differ only
// in the writer, so they share this run.
#pragma once

#include "cli/result_writers.h"
#include "cli/streams.h"

#include <string_view>

namespace vq::cli {

// Writes what `writer` makes of the pair on `out`, and why there is nothing (an input that is no
// number or out of range, a fault of the search) on `err`; returns the exit status.
int RunPair(std::string_view cpuText, std::string_view baudText, bool asTyped, ResultWriter& writer,
            Output& out, Output& err);

} // namespace vq::cli
