// `vq824t-btr --clocks RATE...`: which clock to fit. The clock finder ranks the clocks
// (engine/analysis/clock_finder.h) and the ranking is written as lines, CSV or JSON
// (cli/answer_formats.h), in pieces of about kWriteSize bytes, so that the text never holds it
// whole.
#pragma once

#include "cli/result_writers.h"
#include "cli/streams.h"

#include <span>

namespace vq::cli {

int RunClocks(std::span<const double> clocksMhz, std::span<const double> ratesBd,
              const engine::ChoiceOptions& choice, Format format, Output& out);

} // namespace vq::cli
