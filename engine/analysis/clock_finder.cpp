/*
 * Ranks candidate clocks by how well they serve a set of baud rates, and builds evenly spaced
 * clock lists. For each clock, the ranking runs the setting search once per rate and folds the
 * results into that clock's totals, then sorts the clocks on those totals. Both functions check
 * their size limit before they allocate anything.
 */
#include "engine/analysis/clock_finder.h"

#include "engine/analysis/reference_node.h"

#include "runtime/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vq::engine {

std::vector<ClockFit> RankClocks(std::span<const double> clocksMhz,
                                 std::span<const double> baudRates, const ChoiceOptions& options) {
    // The product is taken in double, so two huge list sizes cannot wrap around and pass the
    // check.
    if (static_cast<double>(clocksMhz.size()) * static_cast<double>(baudRates.size()) >
        static_cast<double>(kMostClockChoices)) {
        throw InvalidArgument("The clock finder makes at most " +
                              std::to_string(kMostClockChoices) + " choices (clocks x rates).");
    }
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    std::vector<ClockFit> fits;
    fits.reserve(clocksMhz.size());
    Choice choice;
    for (const double clock : clocksMhz) {
        ClockFit fit;
        fit.CpuFreqValue = clock;
        // Infinity is neutral for std::min, so the first budget replaces it; with no rates it
        // stays.
        fit.smallestReferenceBudgetPpm = kInfinity;
        for (const double rate : baudRates) {
            Choose({clock, rate}, options, choice);
            RateChoice rateChoice = RateChoiceOf(choice);
            if (rateChoice.setting) {
                const BitTimingFigures& figures = rateChoice.setting->figures;
                fit.smallestReferenceBudgetPpm =
                    std::min(fit.smallestReferenceBudgetPpm,
                             *ReferenceBudgetPpm(figures, rateChoice.BaudrateValue));
                fit.largestErrorPercent =
                    std::max(fit.largestErrorPercent, std::abs(*figures.rate_error_percent));
                fit.soundRates += rateChoice.tier == Tier::Sound ? 1 : 0;
            } else {
                // Both infinities survive the later min and max, so one unserved rate marks the
                // clock whatever the order of rates.
                fit.smallestReferenceBudgetPpm = -kInfinity;
                fit.largestErrorPercent = kInfinity;
            }
            fit.rates.push_back(std::move(rateChoice));
        }
        fit.servesEveryRate = fit.soundRates == static_cast<int>(baudRates.size());
        fits.push_back(std::move(fit));
    }
    std::stable_sort(fits.begin(), fits.end(), [](const ClockFit& a, const ClockFit& b) {
        if (a.soundRates != b.soundRates) {
            return a.soundRates > b.soundRates;
        }
        return a.smallestReferenceBudgetPpm > b.smallestReferenceBudgetPpm;
    });
    return fits;
}

std::vector<double> ClockRange(double fromMhz, double toMhz, double stepMhz) {
    // The negated comparisons also reject NaN.
    if (!(stepMhz > 0) || !(fromMhz <= toMhz) || !std::isfinite(toMhz - fromMhz)) {
        throw InvalidArgument("A clock range needs FROM <= TO and a STEP above 0.");
    }
    constexpr double kEndWithinSteps = 1e-9;
    // From 0 to 0.3 by 0.1 the quotient is 2.9999999999999996; the allowance lifts it to 3 before
    // flooring.
    const double steps = std::floor((toMhz - fromMhz) / stepMhz + kEndWithinSteps);
    // The last index must stay below the limit, as the count is one more; this also bounds the
    // cast below.
    if (!(steps < static_cast<double>(kMostClockChoices))) {
        throw InvalidArgument("A clock range may hold at most " +
                              std::to_string(kMostClockChoices) + " clocks.");
    }
    const long long last = static_cast<long long>(steps);
    std::vector<double> clocks;
    clocks.reserve(static_cast<std::size_t>(last + 1));
    for (long long index = 0; index <= last; ++index) {
        // Multiplying rather than adding repeatedly keeps rounding errors from piling up.
        clocks.push_back(fromMhz + static_cast<double>(index) * stepMhz);
    }
    // In that example 3 * 0.1 gives 0.30000000000000004, which becomes 0.3.
    if (std::abs(clocks.back() - toMhz) <= kEndWithinSteps * stepMhz) {
        clocks.back() = toMhz;
    }
    return clocks;
}

} // namespace vq::engine
