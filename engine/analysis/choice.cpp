#include "engine/analysis/choice.h"

#include <algorithm>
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
    return options.minMarginPercent ? margin >= *options.minMarginPercent : margin > 0.0;
}

std::optional<std::size_t> Recommended(std::span<const ProposalDetails> shown,
                                       const ChoiceOptions& options, double BaudrateValue) {
    const double target = SamplePointTargetPercent(options, BaudrateValue);
    const bool anyLeavesMinMargin =
        std::any_of(shown.begin(), shown.end(),
                    [&options](const auto& entry) { return LeavesMinMargin(entry, options); });
    std::optional<std::size_t> best;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const ProposalDetails& candidate = shown[index];
        if (!candidate.usable() || (anyLeavesMinMargin && !LeavesMinMargin(candidate, options))) {
            continue;
        }
        if (!best || Better(candidate.figures, shown[*best].figures, target)) {
            best = index;
        }
    }
    return best;
}

void Choose(const SearchInputs& inputs, const ChoiceOptions& options, Choice& choice) {
    struct Collector {
        Choice& choice;
        void OscillatorPeriod(double ToscValue) { choice.ToscValue = ToscValue; }
        void BitTime(double TbitValue) { choice.TbitValue = TbitValue; }
        void Found(const Proposal& proposal) { choice.listed.push_back(proposal); }
    };
    choice.inputs = inputs;
    choice.listed.clear();
    choice.shown.clear();
    choice.recommended.reset();
    Collector collector{choice};
    SearchBitTimings(inputs.CpuFreqValue, inputs.BaudrateValue, collector);
    for (const Proposal& proposal : choice.listed) {
        ProposalDetails details = DetailsOf(proposal, inputs, options.t_prop_ns);
        if (!options.maxErrorPercent ||
            std::abs(*details.figures.rate_error_percent) <= *options.maxErrorPercent) {
            choice.shown.push_back(details);
        }
    }
    choice.recommended = Recommended(choice.shown, options, inputs.BaudrateValue);
    if (choice.recommended) {
        const ProposalDetails& recommended = choice.shown[*choice.recommended];
        choice.belowMinMargin =
            *recommended.figures.margin_percent > 0.0 && !LeavesMinMargin(recommended, options);
    } else {
        choice.belowMinMargin = false;
    }
}

RateChoice RateChoiceOf(const Choice& choice) {
    RateChoice rate;
    rate.BaudrateValue = choice.inputs.BaudrateValue;
    rate.anyShown = !choice.shown.empty();
    if (choice.recommended) {
        rate.setting = choice.shown[*choice.recommended];
    }
    rate.belowMinMargin = choice.belowMinMargin;
    return rate;
}

RateChoice ChooseSetting(const SearchInputs& inputs, const ChoiceOptions& options) {
    Choice choice;
    Choose(inputs, options, choice);
    return RateChoiceOf(choice);
}

} // namespace vq::engine
