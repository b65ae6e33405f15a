// `vq824t-btr --controllers`: the controller table (engine/controllers/controller_table.h) as
// aligned text, CSV or JSON.
#pragma once

#include "cli/result_writers.h"
#include "cli/streams.h"

namespace vq::cli {

// Writes the table in `format` (text, csv or json) and returns kStatusOk.
int RunControllers(Format format, Output& out);

} // namespace vq::cli
