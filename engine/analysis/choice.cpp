/*
 * Chooses one bit-timing setting from the search's list for a clock and baud rate. Choose collects
 * the proposals through callbacks, works out their details, drops those with too large a rate
 * error and has Recommended pick from the rest. Tiers are compared first, and Better decides
 * within a tier. Details must be usable before their margin is read, which is why Recommended
 * skips the others before it calls TierOf.
 */
#include "engine/analysis/choice.h"

#include "engine/analysis/reference_node.h"

#include <cmath>

namespace vq::engine {
namespace {

// Two figures that differ by no more than this are equal for the choice: rounding noise must
// never decide between settings.
constexpr double kSameWithin = 1e-9;

// -1, 0 or 1 as `a` is clearly below, within kSameWithin of, or clearly above `b`.
int CompareWithin(double a, double b) {
    if (a < b - kSameWithin) {
        return -1;
    }
    return a > b + kSameWithin ? 1 : 0;
}

// True when `candidate` is to be preferred over `best`; both usable, same margin class.
bool Better(const BitTimingFigures& candidate, const BitTimingFigures& best, double target) {
    // The rate error decides first, then the distance to the target sample point, then the larger
    // tolerance. A complete tie returns false, so the setting found earlier stays.
    if (const int byError = CompareWithin(std::abs(*candidate.rate_error_percent),
                                          std::abs(*best.rate_error_percent));
        byError != 0) {
        return byError < 0;
    }
    if (const int bySamplePoint = CompareWithin(std::abs(candidate.sample_point_percent - target),
                                                std::abs(best.sample_point_percent - target));
        bySamplePoint != 0) {
        return bySamplePoint < 0;
    }
    return CompareWithin(*candidate.tolerance_percent, *best.tolerance_percent) > 0;
}

} // namespace

double DefaultSamplePointTargetPercent(double BaudrateValue) {
    double percent = kCiaSamplePointPercent;
    // The last row whose bound is exceeded wins, so the rows have to be in ascending order of
    // above_bd. A rate equal to a bound does not reach that row.
    for (const FastRateSamplePoint& row : kFastRateSamplePoints) {
        if (BaudrateValue > row.above_bd) {
            percent = row.percent;
        }
    }
    return percent;
}

double SamplePointTargetPercent(const ChoiceOptions& options, double BaudrateValue) {
    return options.samplePointTargetPercent.value_or(
        DefaultSamplePointTargetPercent(BaudrateValue));
}

bool LeavesMinMargin(const ProposalDetails& details, const ChoiceOptions& options) {
    if (!details.usable()) {
        return false;
    }
    const double margin = *details.figures.margin_percent;
    // A given minimum is inclusive, while without one the margin must be strictly positive: 0.5
    // meets a minimum of 0.5, but 0 does not pass by default.
    return options.minMarginPercent ? margin >= *options.minMarginPercent : margin > 0.0;
}

bool LeavesReferenceRoom(const ProposalDetails& details, const ChoiceOptions& options) {
    if (!details.usable()) {
        return false;
    }
    // Budgets in ppm: kSameWithin of a percent is 1e4 times that in ppm.
    return *ReferenceBudgetPpm(details.figures, details.wanted_rate_bd) >
           2.0 * options.oscillatorPpm + 1e4 * kSameWithin;
}

Tier TierOf(const ProposalDetails& details, const ChoiceOptions& options) {
    const bool room = LeavesReferenceRoom(details, options);
    if (room && LeavesMinMargin(details, options)) {
        return Tier::Sound;
    }
    // A setting that lacks both the reference room and the minimum margin lands in BelowReference,
    // so the tier alone does not tell that the margin is short as well.
    if (*details.figures.margin_percent > 0.0) {
        return room ? Tier::BelowMinMargin : Tier::BelowReference;
    }
    return Tier::NoMargin;
}

std::optional<std::size_t> Recommended(std::span<const ProposalDetails> shown,
                                       const ChoiceOptions& options, double BaudrateValue) {
    const double target = SamplePointTargetPercent(options, BaudrateValue);
    std::optional<std::size_t> best;
    Tier bestTier = Tier::NoMargin;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const ProposalDetails& candidate = shown[index];
        if (!candidate.usable()) {
            continue;
        }
        const Tier tier = TierOf(candidate, options);
        // A lower tier is better, so this relies on the order in which the enumerators are
        // declared. A worse tier never wins, however good its figures are.
        if (!best || tier < bestTier ||
            (tier == bestTier && Better(candidate.figures, shown[*best].figures, target))) {
            best = index;
            bestTier = tier;
        }
    }
    return best;
}

void Choose(const SearchInputs& inputs, const ChoiceOptions& options, Choice& choice) {
    // Receives the search's results as it runs and writes them straight into the caller's Choice.
    struct Collector {
        Choice& choice;
        void OscillatorPeriod(double ToscValue) { choice.ToscValue = ToscValue; }
        void BitTime(double TbitValue) { choice.TbitValue = TbitValue; }
        void Found(const Proposal& proposal) { choice.listed.push_back(proposal); }
    };
    // The caller may pass a Choice that was used before, so the lists and the recommendation are
    // emptied first; otherwise the new proposals would be added to the old ones.
    choice.inputs = inputs;
    choice.listed.clear();
    choice.shown.clear();
    choice.recommended.reset();
    Collector collector{choice};
    SearchBitTimings(inputs.CpuFreqValue, inputs.BaudrateValue, collector);
    for (const Proposal& proposal : choice.listed) {
        ProposalDetails details = DetailsOf(proposal, inputs, options.t_prop_ns);
        // The limit applies to the size of the error in either direction and is inclusive. Without
        // a limit every listed proposal is shown.
        if (!options.maxErrorPercent ||
            std::abs(*details.figures.rate_error_percent) <= *options.maxErrorPercent) {
            choice.shown.push_back(details);
        }
    }
    // The result is an index into shown, not into listed, and the two differ as soon as the filter
    // drops something.
    choice.recommended = Recommended(choice.shown, options, inputs.BaudrateValue);
    choice.oscillatorPpm = options.oscillatorPpm;
    if (choice.recommended) {
        const ProposalDetails& recommended = choice.shown[*choice.recommended];
        choice.tier = TierOf(recommended, options);
        // Kept apart from the tier so that both shortfalls can be reported together.
        choice.belowMinMargin =
            *recommended.figures.margin_percent > 0.0 && !LeavesMinMargin(recommended, options);
        choice.belowReference = !LeavesReferenceRoom(recommended, options);
    } else {
        // With nothing recommended, Sound is just a neutral value; recommended has to be looked at
        // before the tier means anything.
        choice.tier = Tier::Sound;
        choice.belowMinMargin = false;
        choice.belowReference = false;
    }
}

RateChoice RateChoiceOf(const Choice& choice) {
    RateChoice rate;
    rate.BaudrateValue = choice.inputs.BaudrateValue;
    // Tells an empty list apart from one whose settings are all unusable, as neither gives a
    // recommendation.
    rate.anyShown = !choice.shown.empty();
    if (choice.recommended) {
        rate.setting = choice.shown[*choice.recommended];
    }
    rate.tier = choice.tier;
    rate.belowMinMargin = choice.belowMinMargin;
    rate.belowReference = choice.belowReference;
    rate.oscillatorPpm = choice.oscillatorPpm;
    return rate;
}

RateChoice ChooseSetting(const SearchInputs& inputs, const ChoiceOptions& options) {
    Choice choice;
    Choose(inputs, options, choice);
    return RateChoiceOf(choice);
}

} // namespace vq::engine
