/*
 * Tests a setting's prescaler, segments and SJW against a controller's limits. OutsideLimits
 * returns the first breach or none, and RequireWithinLimits turns a breach into an InvalidArgument
 * with its value and bounds.
 */
#include "engine/quanta_timing.h"

#include "runtime/errors.h"

#include <string>

namespace vq::engine {

std::optional<LimitBreach> OutsideLimits(const QuantaTiming& timing,
                                         const ControllerLimits& controller) {
    // The order decides which breach is reported when several exist; both bounds are allowed
    // values.
    const LimitBreach checks[] = {
        {"brp", timing.brp, controller.brp_min, controller.brp_max},
        {"tseg1", timing.tseg1_tq, controller.tseg1_min_tq, controller.tseg1_max_tq},
        {"tseg2", timing.tseg2_tq, controller.tseg2_min_tq, controller.tseg2_max_tq},
        {"sjw", timing.sjw_tq, 1, controller.sjw_max_tq},
    };
    for (const LimitBreach& check : checks) {
        if (check.value < check.smallest || check.value > check.largest) {
            return check;
        }
    }
    // Reached only with brp in range, so the difference is not negative. With brp_min 2 and
    // brp_inc 2, a brp of 5 fails: 3 % 2 = 1.
    if ((timing.brp - controller.brp_min) % controller.brp_inc != 0) {
        return LimitBreach{"brp", timing.brp, controller.brp_min, controller.brp_max};
    }
    return std::nullopt;
}

void RequireWithinLimits(const QuantaTiming& timing, const ControllerLimits& controller) {
    if (const auto breach = OutsideLimits(timing, controller)) {
        throw InvalidArgument(
            std::string(breach->quantity) + " of " + std::to_string(breach->value) +
            " is outside the " + std::string(controller.name) + "'s " +
            std::to_string(breach->smallest) + " to " + std::to_string(breach->largest) + ".");
    }
}

} // namespace vq::engine
