// `vq824t-btr CPU_MHZ`: the recommended setting for each standard rate
// (engine::kStandardBaudRates), in words (engine's choice, one line per rate), or as the records
// or C of the recommended settings.
#pragma once

#include "cli/result_writers.h"
#include "cli/streams.h"

#include <string_view>

namespace vq::cli {

// A rate whose setting cannot take --sjw is named on `err` (status kStatusRejected); the others
// are still written.
int RunStandardRates(std::string_view cpuText, bool asTyped, Format format,
                     const RecordOptions& options, Output& out, Output& err);

} // namespace vq::cli
