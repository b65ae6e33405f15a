// The SJA1000's bus timing registers BTR0 and BTR1 as a timing in quanta and back:
//
//   BTR0 = (SJW - 1) << 6 | (brp - 1)
//   BTR1 = SAM << 7 | (tseg2 - 1) << 4 | (tseg1 - 1)
//
// brp counts periods of the CAN clock (the oscillator divided by 2). Written with SAM 0 (one
// sample per bit); read with SAM either way, and reported.
#pragma once

#include "engine/quanta_timing.h"

#include <cstdint>

namespace vq::engine::codecs {

struct Sja1000Btr {
    std::uint8_t BTR0 = 0;
    std::uint8_t BTR1 = 0;
    friend bool operator==(const Sja1000Btr&, const Sja1000Btr&) = default;
};

struct DecodedSja1000Btr {
    QuantaTiming timing;
    bool triple_sampling = false; // SAM: three samples per bit
};

// The registers of `timing`, SAM 0. Throws InvalidArgument when `timing` is outside the
// SJA1000's limits.
Sja1000Btr EncodeSja1000Btr(const QuantaTiming& timing);

// The timing the registers hold. Every byte pair is one (each field's range is the SJA1000's).
DecodedSja1000Btr DecodeSja1000Btr(Sja1000Btr registers);

} // namespace vq::engine::codecs
