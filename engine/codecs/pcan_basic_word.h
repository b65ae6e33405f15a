// The PCAN-Basic form of a timing: the 16-bit BTR0BTR1 word that CAN_Initialize takes for a
// classic CAN channel, BTR0 << 8 | BTR1 of an SJA1000 clocked at 8 MHz (a 16 MHz crystal
// divided by 2), as the PCAN-USB's own SJA1000 is. Written with SAM 0 (one sample per bit).
// 500 kBd at 87.5 % is brp 1, tseg1 13, tseg2 2 and SJW 1: 0x001C.
#pragma once

#include "engine/model/controllers.h"
#include "engine/model/quanta_timing.h"

#include <cstdint>
#include <optional>

namespace vq::engine::codecs {

// The CAN clock that the word's fields count.
inline constexpr std::int64_t kPcanBasicClockHz = 8000000;

// The word for `timing` on `row` at `clock_hz`; none unless the row's registers are the
// SJA1000's (engine/codecs/sja1000_btr.h) and the clock is kPcanBasicClockHz. Throws
// InvalidArgument when `timing` is outside the row's limits.
std::optional<std::uint16_t> PcanBasicBtr0Btr1(const QuantaTiming& timing,
                                               const ControllerLimits& row, std::int64_t clock_hz);

} // namespace vq::engine::codecs
