/*
 * Collects the pair's whole result in memory and writes it to out before the complaints go to err,
 * so a failing result write throws before any complaint appears.
 */
#include "cli/run_pair.h"

#include "cli/pair_input.h"

#include <string>

namespace vq::cli {

int RunPair(std::string_view cpuText, std::string_view baudText, bool asTyped, ResultWriter& writer,
            Output& out, Output& err) {
    std::string text;
    writer.Start(text);
    const PairOutcome outcome = SearchPair(cpuText, baudText, asTyped, writer, text);
    writer.Finish(text);
    out.Write(text);
    std::string complaints;
    AppendComplaints(complaints, outcome, "");
    err.Write(complaints);
    return outcome.status;
}

} // namespace vq::cli
