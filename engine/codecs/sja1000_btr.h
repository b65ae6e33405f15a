// The SJA1000's bus timing registers BTR0 and BTR1 as a timing in quanta and back:
//
//   BTR0 = (SJW - 1) << 6 | (brp - 1)
//   BTR1 = SAM << 7 | (tseg2 - 1) << 4 | (tseg1 - 1)
//
// brp counts periods of the CAN clock (the oscillator divided by 2). Written with SAM 0 (one
// sample per bit); read with SAM either way, which leaves the timing as it is. Every byte pair is
// a timing (each field's range is the SJA1000's).
#pragma once

#include "engine/codecs/register_codec.h"

namespace vq::engine::codecs {

extern const RegisterCodec kSja1000BtrCodec;

} // namespace vq::engine::codecs
