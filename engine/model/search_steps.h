// The computing steps of the bit-timing search and of reading a register value, each with the
// words an arithmetic fault at that step says, and the test of each step's result.
//
// C++ does not trap floating-point faults, so each step's result is tested instead. Its
// operands are finite and every divisor is positive when the inputs lie in their ranges, so a
// non-finite result means an overflow and NaN an invalid operation.
#pragma once

#include "runtime/errors.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace vq::engine {

inline constexpr std::string_view kCpuTooSmall = "The CPU frequency is too small to compute with.";
inline constexpr std::string_view kBaudTooSmall = "The baud rate is too small to compute with.";
inline constexpr std::string_view kBaudTooSmallForCpu =
    "The baud rate is too small to compute with at this CPU frequency.";

inline constexpr FaultStep kToscStep{"the oscillator period (Tosc)", kCpuTooSmall};
inline constexpr FaultStep kTbitStep{"the bit time (Tbit)", kBaudTooSmall};
inline constexpr FaultStep kClockStep{"the CPU clock (Hz)", {}};
inline constexpr FaultStep kTsegStep{"the number of time quanta (TsegTotal)", kBaudTooSmallForCpu};
inline constexpr FaultStep kTqStep{"the time quantum (Tq)", kCpuTooSmall};
inline constexpr FaultStep kSpStep{"the sample point (SP)", kBaudTooSmallForCpu};
inline constexpr FaultStep kNbStep{"Nb", {}};
inline constexpr FaultStep kBaudrateStep{"the real baud rate", kCpuTooSmall};

namespace detail {
[[noreturn]] void RaiseFloatingPointFault(const FaultStep& step, double result);
[[noreturn]] void RaiseIntegerOverflow(const FaultStep& step);
} // namespace detail

// `result` of `step`, or an ArithmeticFault naming the step when it is not finite.
inline double Checked(const FaultStep& step, double result) {
    if (!std::isfinite(result)) [[unlikely]] {
        detail::RaiseFloatingPointFault(step, result);
    }
    return result;
}

// `value` of `step` as a 16-bit integer, or an ArithmeticFault naming the step.
inline std::int16_t Checked16(const FaultStep& step, std::int32_t value) {
    if (value < INT16_MIN || value > INT16_MAX) [[unlikely]] {
        detail::RaiseIntegerOverflow(step);
    }
    return static_cast<std::int16_t>(value);
}

} // namespace vq::engine
