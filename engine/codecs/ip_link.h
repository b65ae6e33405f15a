// The Linux `ip link` form of a timing: the command that sets a CAN interface to it, and the
// time quantum as iproute2 and the kernel exchange it.
//
// `ip link set ... type can tq TQ prop-seg P phase-seg1 A phase-seg2 B sjw J` gives the quantum
// in whole ns; the kernel turns it back into a prescaler as
// brp = (clock * TQ + 5 * 10^8 - 1) div 10^9 (drivers/net/can/dev/bittiming.c), so a TQ is only
// good when that gives the prescaler meant.
#pragma once

#include "engine/model/quanta_timing.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vq::engine::codecs {

// round(brp * 10^9 / clock_hz), halves up: the quantum in whole ns.
std::int64_t TqNsOfPrescaler(int brp, std::int64_t clock_hz);

// The kernel's prescaler for a quantum of `tq_ns` at `clock_hz`, for a controller whose
// prescaler runs in steps of `brp_inc`:
// ((clock * TQ) div brp_inc + 5 * 10^8 - 1) div 10^9 * brp_inc.
std::int64_t PrescalerOfTqNs(std::int64_t tq_ns, std::int64_t clock_hz, int brp_inc = 1);

// The quantum of prescaler `brp` at `clock_hz` in whole ns, as `ip link` gives it; none when
// the kernel's rounding of that quantum does not give `brp` back.
std::optional<std::int64_t> KernelTqNsOf(int brp, std::int64_t clock_hz);

// The whole command for interface `interface_name`, time segment 1 in the kernel's split; none
// when the quantum in whole ns does not give the prescaler back at this clock.
std::optional<std::string> IpLinkCommand(const QuantaTiming& timing, std::int64_t clock_hz,
                                         const std::string& interface_name = "can0");

} // namespace vq::engine::codecs
