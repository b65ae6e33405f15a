// `vq824t-btr --decode BTR_HEX CPU_MHZ`: an engineer's check of a register value. Its fields with
// SJW in quanta, the time quantum, real rate and real sample point, the segments for
// --prop-delay, the tolerance at the register's own SJW, and with --baud the error and margin,
// in text, CSV or JSON (cli/answer_formats.h). An SJW above a phase segment, or Nb outside the
// quanta per bit that the list searches, is warned of on standard error (status 0); a value the
// module cannot take (bit 15 set, a time segment below its minimum) is a usage error.
#pragma once

#include "cli/answer_formats.h"
#include "cli/result_writers.h"
#include "cli/streams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::cli {

// What --decode is asked: the register value, the CPU frequency as typed, and the wanted rate and
// the propagation delay when given.
struct DecodeRequest {
    std::uint16_t BTR = 0;
    std::string_view cpuText;
    bool asTyped = false;
    std::optional<double> wantedRateBd;
    double t_prop_ns = 0;
    std::optional<double> nodeDelayNs; // --node-delay: the record gains max_bus_length_m
};

// The register of `request` at its CPU frequency, split for its propagation delay, with its
// figures; or nothing, when the module cannot take the register or the CPU frequency is no
// number in range: then the messages are written on `err`. An arithmetic fault of a figure
// propagates.
std::optional<DecodedRegister> DecodeRegister(const DecodeRequest& request, Output& err);

// The warnings about a register the module takes but a bus may not, a line each, or "".
std::string RegisterWarnings(const DecodedRegister& decoded);

int RunDecode(const DecodeRequest& request, Format format, Output& out, Output& err);

} // namespace vq::cli
