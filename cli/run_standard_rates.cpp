/*
 * Answers one CPU frequency with a setting for each standard rate. The frequency is read first;
 * without one, no rate is searched and the run ends with kStatusRejected. Text collects the
 * choices of all rates and lays them out in one call, while the other formats feed a single writer
 * through Start, one Search per rate and Finish. Results and complaints gather in separate strings
 * and are written only at the end, the results first.
 */
#include "cli/run_standard_rates.h"

#include "cli/answer_formats.h"
#include "cli/exit_status.h"
#include "cli/pair_input.h"
#include "engine/analysis/clock_finder.h"
#include "runtime/conversions.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vq::cli {

int RunStandardRates(std::string_view cpuText, bool asTyped, Format format,
                     const RecordOptions& options, Output& out, Output& err) {
    PairOutcome outcome;
    const std::optional<double> cpu = ReadInput(engine::kCpuFreqField, cpuText, asTyped, outcome);
    std::string text;
    std::string rejections; // the rates whose setting cannot take --sjw
    if (cpu && format == Format::Text) {
        std::vector<engine::RateChoice> choices;
        for (const double rate : engine::kStandardBaudRates) {
            choices.push_back(engine::ChooseSetting({*cpu, rate}, options.choice));
        }
        AppendStandardRates(text, choices);
    } else if (cpu) {
        RecordOptions recommendedOnly = options;
        // Set on a copy, since the caller's options are const; the writer then gives each rate's
        // recommended setting rather than its whole list.
        recommendedOnly.recommendedOnly = true;
        const std::unique_ptr<ResultWriter> writer = MakeResultWriter(format, recommendedOnly);
        writer->Start(text);
        for (const double rate : engine::kStandardBaudRates) {
            try {
                writer->Search(*cpu, rate, text);
            } catch (const RecordRejected& rejected) {
                // A rate rejected ends its records, not the run: the other rates follow.
                outcome.status = StatusOfCurrentFault();
                rejections.append(ShortDecimalText(rate)).append(" Bd: ").append(rejected.what()) +=
                    '\n';
                continue;
            }
            // In C a newline closes each rate's piece, the last one too; a rejected rate has
            // already left by `continue` and adds none.
            text += format == Format::C ? "\n" : "";
        }
        writer->Finish(text);
    } else {
        outcome.status = kStatusRejected;
    }
    out.Write(text);
    std::string complaints = std::move(rejections);
    AppendComplaints(complaints, outcome, "");
    err.Write(complaints);
    return outcome.status;
}

} // namespace vq::cli
