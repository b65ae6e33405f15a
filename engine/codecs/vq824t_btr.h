// The VQ824T's bit timing register BTR (engine/model/btr_register.h) as a setting and back: as a
// register codec over a timing in quanta, and over the bit-timing value that the list and the
// details window use. One file per register form lives in this folder.
#pragma once

#include "engine/codecs/register_codec.h"
#include "engine/model/timing.h"

#include <cstdint>

namespace vq::engine::codecs {

// BTR over a timing in quanta: time segment 1 is NTseg1, the SJW the field's. Decode refuses a
// value with bit 15 set or a time segment below the row's smallest.
extern const RegisterCodec kVq824tBtrCodec;

// The register value of `timing`, SJW bits included. Throws InvalidArgument when `timing` is
// not a VQ824T setting or a quantity is outside the module's limits (kVq824tLimits).
std::uint16_t EncodeVq824tBtr(const BitTiming& timing);

// The setting that `BTR` holds at a CPU clock of `cpu_mhz`: time segment 1 as phase segment 1
// (no propagation segment is assumed), the SJW as its field says. Throws InvalidArgument when
// bit 15 is set or a time segment is below the module's smallest.
BitTiming DecodeVq824tBtr(std::uint16_t BTR, double cpu_mhz);

} // namespace vq::engine::codecs
