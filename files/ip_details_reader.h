// The limits, clock and timing of a node in an `ip -details -json link show` file, as a bus file's
// ip_details_json node takes them.
#pragma once

#include "files/bus_file.h"

#include <string>

namespace vq::files {

// The limits and timing of an `ip -details -json link show` file into `node`, the limits held by
// `result`.
void ReadIpDetails(const std::string& json_text, const std::string& json_name,
                   engine::BusNode& node, BusFile& result);

} // namespace vq::files
