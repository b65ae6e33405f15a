// The limits of a CAN controller's bit timing, as data: the ranges of its time segments in time
// quanta, its largest synchronisation jump width, its prescaler's range and step, and how its
// time quantum follows from the prescaler and the clock it is given. The terms are those of the
// Linux kernel's struct can_bittiming_const, so that a controller described there is one more
// row here; the bit-timing value (engine/model/timing.h) and the search
// (engine/search/bit_timing.h) take their limits from a row, never from a literal. A row with
// registers of its own carries their codec (engine/codecs/register_codec.h).
#pragma once

#include "engine/model/btr_register.h"

#include <cstdint>
#include <string_view>

namespace vq::engine {

namespace codecs {
struct RegisterCodec;
extern const RegisterCodec kVq824tBtrCodec;
} // namespace codecs

// Rules of a controller's data sheet beyond the ranges of its fields. The kernel's
// can_bittiming_const cannot say them and the kernel does not check them, but the chip needs
// them: a timing that breaks one may fail on the bus.
struct DataSheetRules {
    bool ps2_above_sjw = false;      // phase segment 2 greater than SJW
    bool tseg1_at_least_ps2 = false; // propagation + phase segment 1 at least phase segment 2
};

struct ControllerLimits {
    std::string_view name;
    int tseg1_min_tq; // time segment 1: propagation + phase segment 1
    int tseg1_max_tq;
    int tseg2_min_tq; // time segment 2: phase segment 2
    int tseg2_max_tq;
    int sjw_max_tq;
    int brp_min; // prescaler: CAN clock periods per time quantum
    int brp_max;
    int brp_inc;
    // The CAN clock is the clock the controller is given divided by this (1 for a controller
    // whose CAN clock is given directly), so one time quantum lasts
    // clock_divider * prescaler periods of the given clock.
    int clock_divider;
    // The form of the controller's registers; none for a controller known by its limits only.
    const codecs::RegisterCodec* codec = nullptr;
    DataSheetRules rules{};
};

// Periods of the clock given to `controller` per time quantum at prescaler `brp`: one quantum
// lasts clock_divider * brp of them. Every time quantum, rate and propagation in quanta of the
// program is computed from this.
constexpr std::int64_t PeriodsPerQuantum(const ControllerLimits& controller, int brp) {
    return static_cast<std::int64_t>(controller.clock_divider) * brp;
}

// The CAN clock of `controller` when it is given `clock_hz`, in whole Hz (rounded down): the
// clock against which the kernel reckons a quantum in whole ns.
constexpr std::int64_t CanClockHzOf(const ControllerLimits& controller, std::int64_t clock_hz) {
    return clock_hz / controller.clock_divider;
}

// The VQ824T CAN module, clocked by the CPU clock divided by 2. Its largest values are those of
// its register fields; the time segments' smallest is 2 quanta, although the fields can hold 1.
inline constexpr ControllerLimits kVq824tLimits{
    .name = "VQ824T",
    .tseg1_min_tq = 2,
    .tseg1_max_tq = BtrFieldLargest(kBtrNTseg1Mask),
    .tseg2_min_tq = 2,
    .tseg2_max_tq = BtrFieldLargest(kBtrNTseg2Mask),
    .sjw_max_tq = BtrFieldLargest(kBtrSjwMask),
    .brp_min = 1,
    .brp_max = BtrFieldLargest(kBtrBrpMask),
    .brp_inc = 1,
    .clock_divider = 2,
    .codec = &codecs::kVq824tBtrCodec,
};

} // namespace vq::engine
