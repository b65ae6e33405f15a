/*
 * Runs the proposal search for a rate at a clock, drops proposals beyond the error limit and takes
 * the recommended one of the rest, then repeats this for each clock and rate pair to rank the
 * clocks. RankClocks calls ChooseSetting for each pair, and ChooseSetting filters through
 * ShownDetails before it asks for a recommendation, so the error limit also shapes the ranking.
 * ClockRange builds a stepped list that can serve as the clocks to rank. Both check their size
 * limit before they allocate.
 */
#include "engine/clock_finder.h"

#include "runtime/errors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vq::engine {

std::vector<ProposalDetails> ShownDetails(std::span<const Proposal> proposals,
                                          const SearchInputs& inputs,
                                          const ChoiceOptions& options) {
    std::vector<ProposalDetails> shown;
    shown.reserve(proposals.size());
    for (const Proposal& proposal : proposals) {
        ProposalDetails details = DetailsOf(proposal, inputs, options.t_prop_ns);
        // The limit is inclusive and ignores the sign: at 0.5, an error of -0.5 is kept.
        if (!options.maxErrorPercent ||
            std::abs(details.baudrate_error_percent) <= *options.maxErrorPercent) {
            shown.push_back(details);
        }
    }
    return shown;
}

double SamplePointTargetPercent(const ChoiceOptions& options, double BaudrateValue) {
    return options.samplePointTargetPercent.value_or(
        DefaultSamplePointTargetPercent(BaudrateValue));
}

RateChoice ChooseSetting(const SearchInputs& inputs, const ChoiceOptions& options) {
    const std::vector<ProposalDetails> shown = ShownDetails(ListProposals(inputs), inputs, options);
    RateChoice choice;
    choice.BaudrateValue = inputs.BaudrateValue;
    choice.anyShown = !shown.empty();
    // The index counts within the filtered list, so it must be applied to shown and not to the
    // search's own list.
    const std::optional<std::size_t> recommended =
        Recommended(shown, SamplePointTargetPercent(options, inputs.BaudrateValue));
    if (recommended) {
        choice.setting = shown[*recommended];
    }
    return choice;
}

std::vector<ClockFit> RankClocks(std::span<const double> clocksMhz,
                                 std::span<const double> baudRates, const ChoiceOptions& options) {
    // The product is taken in double so that huge sizes cannot wrap around and pass. 200 clocks by
    // 1000 rates is exactly 200000 and is still accepted.
    if (static_cast<double>(clocksMhz.size()) * static_cast<double>(baudRates.size()) >
        static_cast<double>(kMostClockChoices)) {
        throw InvalidArgument("The clock finder makes at most " +
                              std::to_string(kMostClockChoices) + " choices (clocks x rates).");
    }
    std::vector<ClockFit> fits;
    fits.reserve(clocksMhz.size());
    for (const double clock : clocksMhz) {
        ClockFit fit;
        fit.CpuFreqValue = clock;
        fit.servesEveryRate = true;
        for (const double rate : baudRates) {
            RateChoice choice = ChooseSetting({clock, rate}, options);
            if (choice.setting) {
                fit.largestErrorPercent = std::max(
                    fit.largestErrorPercent, std::abs(choice.setting->baudrate_error_percent));
                // A margin of exactly 0 does not serve the rate, and one failed rate keeps the
                // flag false for the whole clock.
                fit.servesEveryRate = fit.servesEveryRate && *choice.setting->margin_percent > 0;
            } else {
                // Infinity survives the later std::max calls, so a clock that lacks a setting
                // sorts after those that merely have a poor margin.
                fit.largestErrorPercent = std::numeric_limits<double>::infinity();
                fit.servesEveryRate = false;
            }
            fit.rates.push_back(std::move(choice));
        }
        fits.push_back(std::move(fit));
    }
    std::stable_sort(fits.begin(), fits.end(), [](const ClockFit& a, const ClockFit& b) {
        if (a.servesEveryRate != b.servesEveryRate) {
            return a.servesEveryRate;
        }
        return a.largestErrorPercent < b.largestErrorPercent;
    });
    return fits;
}

std::vector<double> ClockRange(double fromMhz, double toMhz, double stepMhz) {
    // The comparisons are negated so that NaN fails them too.
    if (!(stepMhz > 0) || !(fromMhz <= toMhz) || !std::isfinite(toMhz - fromMhz)) {
        throw InvalidArgument("A clock range needs FROM <= TO and a STEP above 0.");
    }
    constexpr double kEndWithinSteps = 1e-9;
    // The small addition saves an end point lost to rounding: for 0 to 0.3 by 0.1 the quotient is
    // just below 3, and floor alone would stop at 0.2.
    const double steps = std::floor((toMhz - fromMhz) / stepMhz + kEndWithinSteps);
    // Checked before the cast, since converting a double too large for long long is undefined. It
    // also keeps last + 1 within the limit.
    if (!(steps < static_cast<double>(kMostClockChoices))) {
        throw InvalidArgument("A clock range may hold at most " +
                              std::to_string(kMostClockChoices) + " clocks.");
    }
    const long long last = static_cast<long long>(steps);
    std::vector<double> clocks;
    clocks.reserve(static_cast<std::size_t>(last + 1));
    for (long long index = 0; index <= last; ++index) {
        // Multiplying from the start, rather than adding the step repeatedly, keeps rounding
        // errors from piling up.
        clocks.push_back(fromMhz + static_cast<double>(index) * stepMhz);
    }
    if (std::abs(clocks.back() - toMhz) <= kEndWithinSteps * stepMhz) {
        clocks.back() = toMhz;
    }
    return clocks;
}

} // namespace vq::engine
