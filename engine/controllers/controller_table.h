// Every controller the program knows, as rows of limits (engine/model/controllers.h): the Linux CAN
// drivers' published can_bittiming_const of each, and the VQ824T. For a Linux row the clock is the
// CAN clock that `ip -details link show` reports (for the SJA1000 and the MCP251x, the
// oscillator divided by 2), so one time quantum is prescaler / clock.
#pragma once

#include "engine/model/controllers.h"

#include <span>
#include <string_view>

namespace vq::engine {

// The rows in the order `--controllers` lists them: the Linux controllers, then the VQ824T
// (&kVq824tLimits itself, so that a VQ824T setting found here is one to its register codec).
std::span<const ControllerLimits* const> ControllerRows();

// The name the Linux kernel gives the controller in `ip -details` (the row's name where they are
// the same: "at91_can" for at91, "hi3110" for hi311x, "m_can" for m_can-3.0 and m_can-3.1).
std::string_view KernelName(const ControllerLimits& controller);

// Every register codec that a row carries, once each: the VQ824T's first, then the others in the
// rows' order (the order in which a bus file's timing forms are listed).
std::span<const codecs::RegisterCodec* const> RegisterCodecs();

// The row named `name` in any letter case: by its own name, else by the kernel name of a driver
// that publishes its limits under another name ("pcan_usb_x6" for pcan_usb_fd), else by its
// kernel name, the first row of that kernel name where several share it ("m_can" finds
// m_can-3.0); nullptr when there is none.
const ControllerLimits* FindController(std::string_view name);

// The row of the kernel name that FindController(name) finds whose limits are `limits` (an
// `ip -details` file's bittiming_const: "m_can" with 3.1's limits finds m_can-3.1); nullptr when
// no row of that kernel name has them.
const ControllerLimits* FindController(std::string_view name, const ControllerLimits& limits);

} // namespace vq::engine
