// A controller's bit timing as whole numbers, as the Linux kernel's struct can_bittiming holds
// it: the prescaler and the time segments in time quanta. This is the one setting that is passed
// between the parts of the program: the bus check (engine/analysis/bus.h), the host match, the
// register codecs, the bus files and the windows' nodes work on it, with the clock kept beside it
// in whole Hz, so that every figure of a bus is exact.
//
// The list keeps its proposals (engine/search/bit_timing.h), and the list, the records and the
// details window the bit-timing value (engine/model/timing.h), with the clock in MHz as typed and
// figures in double, because the list's digits depend on those doubles. The conversions between the
// forms are the ones below and ToQuantaTiming of a proposal (engine/analysis/bit_analysis.h); both
// arithmetics compute their figures by the same formulas (PeriodsPerQuantum, SamplePointPercentOf,
// ToleranceFractionOf).
#pragma once

#include "engine/model/controllers.h"
#include "engine/model/timing.h"
#include "runtime/errors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::engine {

struct QuantaTiming {
    int brp = 1;      // prescaler: CAN clock periods per time quantum
    int tseg1_tq = 0; // time segment 1: propagation + phase segment 1
    int tseg2_tq = 0; // time segment 2: phase segment 2
    int sjw_tq = 1;   // synchronisation jump width

    int nb_tq() const { return 1 + tseg1_tq + tseg2_tq; }
    friend bool operator==(const QuantaTiming&, const QuantaTiming&) = default;
};

// A clock of whole Hz in MHz, as the bit-timing value and the list take it: the double nearest
// clock_hz / 10^6, which is also what the clock typed in MHz reads as.
inline double ClockMhzOf(std::int64_t clock_hz) {
    return static_cast<double>(clock_hz) / 1e6;
}

// A clock in MHz to whole Hz, to the nearest; the inverse of ClockMhzOf.
inline std::int64_t ClockHzOf(double clock_mhz) {
    return std::llround(clock_mhz * 1e6);
}

// `timing` as the bit-timing value of `controller` at `clock_mhz` (a clock of whole Hz gives
// ClockMhzOf): time segment 1 as phase segment 1 (no propagation segment is known), the SJW as
// it is.
BitTiming ToBitTiming(const QuantaTiming& timing, const ControllerLimits& controller,
                      double clock_mhz);

// The whole numbers of `timing`: time segment 1 is its propagation segment and phase segment 1
// together; no SJW (0, where no phase segment 1 is left) is 1 quantum, as a register's SJW bits
// 0 read. The controller and the clock (ClockHzOf) stay with the caller.
QuantaTiming ToQuantaTiming(const BitTiming& timing);

// The whole quanta that a round trip of `round_trip_ps` takes at prescaler `brp` of
// `controller` at `clock_hz`: ceil(round_trip / tq), exactly.
int PropagationQuanta(const ControllerLimits& controller, std::int64_t clock_hz, int brp,
                      std::int64_t round_trip_ps);

// The kernel's split of time segment 1 when it writes a register with separate fields:
// prop_seg = tseg1 / 2 rounded down, phase_seg1 the rest.
inline int KernelPropSegTq(int tseg1_tq) {
    return tseg1_tq / 2;
}
inline int KernelPhaseSeg1Tq(int tseg1_tq) {
    return tseg1_tq - KernelPropSegTq(tseg1_tq);
}

// A quantity of a timing outside its controller's range: its name in the kernel's terms
// ("brp", "tseg1", "tseg2", "sjw") and the range.
struct LimitBreach {
    std::string_view quantity;
    int value;
    int smallest;
    int largest;
    int step = 1; // the values allowed run from smallest in steps of this
};

// The first quantity of `timing` outside the limits of `controller` (the prescaler also off its
// step), none when it fits. SJW runs from 1 to the controller's largest.
std::optional<LimitBreach> OutsideLimits(const QuantaTiming& timing,
                                         const ControllerLimits& controller);

// The one wording of a breach: "tseg1 of 17 is outside the sja1000's 1 to 16", the range
// being `owner`'s ("sja1000", "device"). Without the quantity's name, for a place that names
// it already (a bus file's key): "of 17 is outside the sja1000's 1 to 16". A prescaler off its
// step: "brp of 3 is outside the kvaser_usb_leaf's 2 to 128 in steps of 2". After a key that
// sets the quantity without naming it ("phase_seg2", "tq_ns"): "sets tseg2 to 9, outside the
// sja1000's 1 to 8".
std::string LimitBreachText(const LimitBreach& breach, std::string_view owner);
std::string LimitRangeText(const LimitBreach& breach, std::string_view owner);
std::string LimitSetText(const LimitBreach& breach, std::string_view owner);

// A timing outside its controller's limits, with the breach and the controller's name;
// what() is LimitBreachText and a full stop.
class LimitFault : public InvalidArgument {
public:
    LimitFault(const LimitBreach& breach, std::string_view controller);

    const LimitBreach& breach() const noexcept { return breach_; }
    const std::string& controller() const noexcept { return controller_; }

private:
    LimitBreach breach_;
    std::string controller_;
};

// Throws LimitFault for the first quantity of `timing` outside the limits of `controller`.
void RequireWithinLimits(const QuantaTiming& timing, const ControllerLimits& controller);

// A timing within its controller's limits that breaks a rule of its data sheet
// (DataSheetRules): `quantity` ("sjw" or "tseg1") of `value` against phase segment 2 of `ps2`.
struct RuleBreach {
    std::string_view quantity;
    int value;
    int ps2;
    bool must_be_below; // sjw: below ps2; tseg1: at least ps2
};

// The first rule of `controller`'s data sheet that `timing` breaks, none when it keeps them.
std::optional<RuleBreach> BreaksRules(const QuantaTiming& timing,
                                      const ControllerLimits& controller);

// The largest SJW that `controller`'s data-sheet rules allow beside phase segment 2 of `ps2_tq`
// (its SJW maximum when it has no such rule); the caller keeps the other bounds of SJW.
int SjwAllowedByRules(const ControllerLimits& controller, int ps2_tq);

// The one wording of a breach: "sjw of 3 is not below the mcp251x's phase segment 2 of 2",
// "tseg1 of 2 is below the mcp251x's phase segment 2 of 3".
std::string RuleBreachText(const RuleBreach& breach, std::string_view owner);

} // namespace vq::engine
