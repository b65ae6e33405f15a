// A pair's inputs as the command line reads them, CPU_MHZ and BAUD_BD: strictly (the whole text
// one number) or as the window's boxes do (--as-typed), each checked against its range, with the
// message for each that is no number or out of range.
#pragma once

#include "cli/result_writers.h"
#include "engine/search/input_fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::cli {

inline constexpr std::string_view kNotAPairMessage = "expected a CPU frequency and a baud rate";

// How a pair ended, beyond the results already written.
struct PairOutcome {
    int status = 0;
    std::vector<std::string> rangeMessages; // why an input is no number or out of range
    std::optional<std::string> error;       // why the search failed or the line is no pair
};

// Reads one input of a pair (engine::kCpuFreqField or engine::kBaudrateField): strictly or,
// `asTyped`, as the window's box does: only as many characters as the box takes, then the
// number at their start. Adds the complaints to `outcome` and gives the value when it is in
// range.
std::optional<double> ReadInput(const engine::InputField& field, std::string_view text,
                                bool asTyped, PairOutcome& outcome);

// Reads both texts and, when both are numbers in range, runs the search with `writer`,
// appending its results to `text`. A status other than 0 says why there are none.
PairOutcome SearchPair(std::string_view cpuText, std::string_view baudText, bool asTyped,
                       ResultWriter& writer, std::string& text);

// Appends the outcome's messages, a line each, each behind `prefix`.
void AppendComplaints(std::string& text, const PairOutcome& outcome, std::string_view prefix);

} // namespace vq::cli
