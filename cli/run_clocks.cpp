/*
 * Asks the engine for the ranking once, then turns it into text fit by fit through one buffer that
 * is handed to `out` and emptied each time it reaches kWriteSize.
 */
#include "cli/run_clocks.h"

#include "cli/answer_formats.h"
#include "cli/exit_status.h"

#include <string>
#include <vector>

namespace vq::cli {

int RunClocks(std::span<const double> clocksMhz, std::span<const double> ratesBd,
              const engine::ChoiceOptions& choice, Format format, Output& out) {
    const std::vector<engine::ClockFit> fits = engine::RankClocks(clocksMhz, ratesBd, choice);
    std::string text;
    if (format == Format::Csv) {
        AppendClockCsvHeader(text);
    }
    bool first = true;
    for (const engine::ClockFit& fit : fits) {
        if (format == Format::Csv) {
            AppendClockCsvRecords(text, fit);
        } else if (format == Format::Json) {
            AppendClockJsonRecords(text, fit, first);
        } else {
            AppendClockLine(text, fit);
        }
        if (text.size() >= kWriteSize) {
            out.Write(text);
            text.clear();
        }
    }
    if (format == Format::Json) {
        // `first` is one flag for all the fits, so the end is given what the record calls left in
        // it, still true when there was no fit.
        AppendClockJsonEnd(text, first);
    }
    out.Write(text);
    return kStatusOk;
}

} // namespace vq::cli
