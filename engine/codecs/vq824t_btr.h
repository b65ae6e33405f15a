// The VQ824T's bit timing register BTR (engine/btr_register.h) as a bit-timing value and back.
// One file per register format lives in this folder, each over engine/timing.h.
#pragma once

#include "engine/timing.h"

#include <cstdint>

namespace vq::engine::codecs {

// The register value of `timing`, SJW bits included. Throws InvalidArgument when `timing` is
// not a VQ824T setting or a quantity is outside the module's limits (kVq824tLimits).
std::uint16_t EncodeVq824tBtr(const BitTiming& timing);

// The setting that `BTR` holds at a CPU clock of `cpu_mhz`: time segment 1 as phase segment 1
// (no propagation segment is assumed), the SJW as its field says. Throws InvalidArgument when
// bit 15 is set or a time segment is below the module's smallest.
BitTiming DecodeVq824tBtr(std::uint16_t BTR, double cpu_mhz);

} // namespace vq::engine::codecs
