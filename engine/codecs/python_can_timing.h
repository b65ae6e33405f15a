// The python-can form of a timing: the expression that makes it a can.BitTiming.
//
//   can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=2)
//
// Keywords only, and f_clock a whole number of Hz (the CAN clock as Linux reports it), so that
// it means the same to python-can 4.1, whose constructor takes every argument as optional
// keywords, and to 4.2 and later, whose constructor takes exactly these. Since 4.2 the
// constructor also refuses what an SJA1000's registers could not hold (prescaler 1-64,
// tseg1 1-16, tseg2 1-8, SJW 1-4 and at most tseg2) and a sample point below 50 %: a timing
// outside those has no form here rather than one that raises.
#pragma once

#include "engine/model/quanta_timing.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vq::engine::codecs {

// The ranges of python-can's BitTiming since 4.2.
inline constexpr int kPythonCanBrpMax = 64;
inline constexpr int kPythonCanTseg1Max = 16;
inline constexpr int kPythonCanTseg2Max = 8;
inline constexpr int kPythonCanSjwMax = 4;
inline constexpr int kPythonCanSamplePointLeastPercent = 50;

// The expression for `timing` at `clock_hz`; none when python-can's BitTiming refuses it.
std::optional<std::string> PythonCanBitTiming(const QuantaTiming& timing, std::int64_t clock_hz);

} // namespace vq::engine::codecs
