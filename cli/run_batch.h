// `vq824t-btr --batch`: one "CPU_MHZ BAUD_BD" pair per line of the input (cli/pair_reader.h),
// each written as the single pair would be. A bad line gets its messages and the batch goes on;
// a failed read or write ends it. The status is the largest a single pair would have given (a
// line that is not two fields counts as kStatusRejected).
//
// With --format text or table each pair's block holds its messages and ends with an empty line;
// csv, json and c are documents that a program reads, so their messages go to standard error.
// Every message names its line: "vq824t-btr: line 3: CPU_MHZ 21 is out of range ]0;20]".
#pragma once

#include "cli/result_writers.h"
#include "cli/streams.h"

namespace vq::cli {

// `err` is the program's message stream (cli/messages.h), which puts the program's name before
// each line; the blocks on `out` get it here.
int RunBatch(Input& in, Output& out, Output& err, Format format, bool asTyped,
             ResultWriter& writer);

} // namespace vq::cli
