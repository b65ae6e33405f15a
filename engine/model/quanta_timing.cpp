/*
 * Converts between whole-number timings and the bit-timing value, turns a round trip into quanta,
 * and checks a timing against its controller. OutsideLimits tests the ranges and BreaksRules the
 * data-sheet rules; neither calls the other, so a caller that needs both must ask both. Each
 * returns its first breach as a record from which the text functions build their wording, and
 * RequireWithinLimits throws a range breach as a LimitFault.
 */
#include "engine/model/quanta_timing.h"

#include "engine/model/ratio.h"
#include "runtime/errors.h"

#include <algorithm>
#include <string>

namespace vq::engine {

BitTiming ToBitTiming(const QuantaTiming& timing, const ControllerLimits& controller,
                      double clock_mhz) {
    // The result keeps the address of `controller`, so the row must outlive it.
    return {.controller = &controller,
            .clock_mhz = clock_mhz,
            .prescaler = timing.brp,
            .prop_seg_tq = 0,
            .phase_seg1_tq = timing.tseg1_tq,
            .phase_seg2_tq = timing.tseg2_tq,
            .sjw_tq = timing.sjw_tq};
}

QuantaTiming ToQuantaTiming(const BitTiming& timing) {
    return {.brp = timing.prescaler,
            .tseg1_tq = timing.tseg1_tq(),
            .tseg2_tq = timing.phase_seg2_tq,
            .sjw_tq = std::max(timing.sjw_tq, 1)};
}

int PropagationQuanta(const ControllerLimits& controller, std::int64_t clock_hz, int brp,
                      std::int64_t round_trip_ps) {
    constexpr Int128 kPsPerSecond = 1000000000000;
    // The cast comes before the multiplication, so the product is formed in Int128. With a 16 MHz
    // clock, divider 2 and prescaler 1 a quantum is 125 ns: 500000 ps gives 8e12 / 2e12 = 4
    // quanta, and 500001 ps already gives 5.
    return static_cast<int>(Ratio(static_cast<Int128>(round_trip_ps) * clock_hz,
                                  PeriodsPerQuantum(controller, brp) * kPsPerSecond)
                                .Ceil());
}

std::optional<LimitBreach> OutsideLimits(const QuantaTiming& timing,
                                         const ControllerLimits& controller) {
    // The order here decides which breach is reported when several quantities are out of range.
    // The names are literals, so the view in a returned copy stays valid.
    const LimitBreach checks[] = {
        {"brp", timing.brp, controller.brp_min, controller.brp_max, controller.brp_inc},
        {"tseg1", timing.tseg1_tq, controller.tseg1_min_tq, controller.tseg1_max_tq},
        {"tseg2", timing.tseg2_tq, controller.tseg2_min_tq, controller.tseg2_max_tq},
        {"sjw", timing.sjw_tq, 1, controller.sjw_max_tq},
    };
    for (const LimitBreach& check : checks) {
        if (check.value < check.smallest || check.value > check.largest) {
            return check;
        }
    }
    // Steps count from brp_min, not from 0: with 2 to 128 in steps of 2, a prescaler of 3 leaves
    // (3 - 2) % 2 = 1 and is refused. This runs after all ranges, so a tseg1 out of range is
    // reported before a prescaler off its step. brp_inc must not be 0.
    if ((timing.brp - controller.brp_min) % controller.brp_inc != 0) {
        return LimitBreach{"brp", timing.brp, controller.brp_min, controller.brp_max,
                           controller.brp_inc};
    }
    return std::nullopt;
}

namespace {

// "the sja1000's 1 to 16", "the kvaser_usb_leaf's 2 to 128 in steps of 2".
std::string OwnersRange(const LimitBreach& breach, std::string_view owner) {
    return "the " + std::string(owner) + "'s " + std::to_string(breach.smallest) + " to " +
           std::to_string(breach.largest) +
           (breach.step > 1 ? " in steps of " + std::to_string(breach.step) : "");
}

} // namespace

std::string LimitRangeText(const LimitBreach& breach, std::string_view owner) {
    return "of " + std::to_string(breach.value) + " is outside " + OwnersRange(breach, owner);
}

std::string LimitSetText(const LimitBreach& breach, std::string_view owner) {
    return "sets " + std::string(breach.quantity) + " to " + std::to_string(breach.value) +
           ", outside " + OwnersRange(breach, owner);
}

std::string LimitBreachText(const LimitBreach& breach, std::string_view owner) {
    return std::string(breach.quantity) + " " + LimitRangeText(breach, owner);
}

// The name is copied into a string, so the exception does not depend on the caller's view while it
// propagates.
LimitFault::LimitFault(const LimitBreach& breach, std::string_view controller)
    : InvalidArgument(LimitBreachText(breach, controller) + ".")
    , breach_(breach)
    , controller_(controller) {}

void RequireWithinLimits(const QuantaTiming& timing, const ControllerLimits& controller) {
    if (const auto breach = OutsideLimits(timing, controller)) {
        throw LimitFault(*breach, controller.name);
    }
}

std::optional<RuleBreach> BreaksRules(const QuantaTiming& timing,
                                      const ControllerLimits& controller) {
    // Equality breaks this rule but keeps the next one: SJW 2 beside phase segment 2 of 2 is a
    // breach, time segment 1 of 2 beside it is not.
    if (controller.rules.ps2_above_sjw && timing.sjw_tq >= timing.tseg2_tq) {
        return RuleBreach{"sjw", timing.sjw_tq, timing.tseg2_tq, true};
    }
    if (controller.rules.tseg1_at_least_ps2 && timing.tseg1_tq < timing.tseg2_tq) {
        return RuleBreach{"tseg1", timing.tseg1_tq, timing.tseg2_tq, false};
    }
    return std::nullopt;
}

int SjwAllowedByRules(const ControllerLimits& controller, int ps2_tq) {
    // With the rule, a largest SJW of 4 and phase segment 2 of 3 give 2; phase segment 2 of 1
    // gives 0, which is below the smallest SJW that OutsideLimits accepts.
    return controller.rules.ps2_above_sjw ? std::min(controller.sjw_max_tq, ps2_tq - 1)
                                          : controller.sjw_max_tq;
}

std::string RuleBreachText(const RuleBreach& breach, std::string_view owner) {
    return std::string(breach.quantity) + " of " + std::to_string(breach.value) +
           (breach.must_be_below ? " is not below the " : " is below the ") + std::string(owner) +
           "'s phase segment 2 of " + std::to_string(breach.ps2);
}

} // namespace vq::engine
