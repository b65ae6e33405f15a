// `vq824t-btr --bus FILE`: every node of a bus file (files/bus_file.h) and every pair checked
// (engine/analysis/bus.h), as text or JSON.
//
// JSON: {"nodes": [...], "pairs": [...], "sample_point_spread_points": ..., "warnings": [...],
// "failures": [...], "ok": true|false}, each node and pair with the fields of kBusNodeFields and
// kBusPairFields, each warning and failure {"kind": ..., "text": ...} (engine/words/bus_texts.h).
// Text: a line per node, a line per pair (smallest slack first), the spread, the warnings and
// failures, and whether the bus passes.
#pragma once

#include "cli/result_writers.h"
#include "cli/streams.h"

#include <string>

namespace vq::cli {

// Reads the bus from the file at `path`, or from `in` when `path` is "-" (ip_details_json paths
// then relative to the current folder), checks it and writes the report in `format` (text or
// json). kStatusOk when the bus passes, kStatusBusFails when it does not. A fault of the file
// (not TOML, an unknown key, a value outside its controller's limits) is thrown before anything
// is written: files::BusFileError, naming file, line and key.
int RunBus(const std::string& path, Format format, Input& in, Output& out);

} // namespace vq::cli
