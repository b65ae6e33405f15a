// Which setting to take: for one CPU frequency and wanted baud rate, the search's proposals with
// their details (engine/analysis/bit_analysis.h), those within an optional largest error shown, and
// the one recommended among them. The records, the table and the C output of a pair, the standard
// rates and the clock finder's pick for each rate all make their choice here.
//
// The rule: among the usable settings shown, those of the first tier that is not empty
// (RecommendationTier: a setting must leave its oscillator and a standard node's room for the
// oscillator tolerance assumed, engine/analysis/reference_node.h, and the minimum margin, by
// default any positive margin); of them the smallest |error|, then the real sample point nearest
// the target, then the largest tolerance (each compared within 1e-9, so that rounding noise
// never decides), then the first in list order. The target is the one given, else the CiA
// recommendation, moved lower for the faster rates as the Linux kernel moves its default
// (kCiaSamplePointPercent, kFastRateSamplePoints).
#pragma once

#include "engine/analysis/bit_analysis.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vq::engine {

// The rates `vq824t-btr CPU_MHZ` answers for when no baud rate is given, Bd.
inline constexpr std::array<double, 9> kStandardBaudRates{10000,  20000,  50000,  100000, 125000,
                                                          250000, 500000, 800000, 1000000};

// What shapes a choice: the round-trip propagation delay, the sample point aimed at, the largest
// |error| a proposal may have to be shown, the margin a setting must leave to be preferred (none
// given: any margin above 0), and each oscillator's tolerance that it must leave room for.
struct ChoiceOptions {
    double t_prop_ns = 0;
    std::optional<double> samplePointTargetPercent;
    std::optional<double> maxErrorPercent;
    std::optional<double> minMarginPercent;
    double oscillatorPpm = 0; // crystal, temperature and ageing together, ppm
};

// The tiers of the recommendation, best first: the recommended setting is of the first one that
// is not empty.
enum class Tier : std::uint8_t {
    Sound = 1,          // reference budget above 2 * oscillatorPpm, margin at least the minimum
    BelowMinMargin = 2, // reference budget above 2 * oscillatorPpm, margin above 0
    BelowReference = 3, // margin above 0
    NoMargin = 4,       // any usable setting: margin at or below 0
};

// The sample point aimed at when the user gives none: the CiA recommendation, or above a rate
// the target of the fastest row that the rate is above.
inline constexpr double kCiaSamplePointPercent = 87.5;
struct FastRateSamplePoint {
    double above_bd;
    double percent;
};
inline constexpr std::array<FastRateSamplePoint, 2> kFastRateSamplePoints{{
    {500000, 80},
    {800000, 75},
}};
double DefaultSamplePointTargetPercent(double BaudrateValue);

// The sample point aimed at for `BaudrateValue`.
double SamplePointTargetPercent(const ChoiceOptions& options, double BaudrateValue);

// Whether `details` is usable and leaves the minimum margin of `options`.
bool LeavesMinMargin(const ProposalDetails& details, const ChoiceOptions& options);

// Whether `details` is usable and leaves its oscillator and a standard node's more than
// oscillatorPpm each (its reference budget above 2 * oscillatorPpm).
bool LeavesReferenceRoom(const ProposalDetails& details, const ChoiceOptions& options);

// The tier of the usable setting `details`.
Tier TierOf(const ProposalDetails& details, const ChoiceOptions& options);

// One pair's search with its shown settings and the recommended one.
struct Choice {
    SearchInputs inputs;
    double ToscValue = 0;                   // ns, as the search told it
    double TbitValue = 0;                   // µs, as the search told it
    std::vector<Proposal> listed;           // every proposal, in list order
    std::vector<ProposalDetails> shown;     // in list order, those beyond the largest error out
    std::optional<std::size_t> recommended; // index into `shown`; none when nothing is usable
    Tier tier = Tier::Sound;                // the recommended setting's
    // The recommended setting's margin is above 0 but below the minimum margin given: no setting
    // had that margin, and this is the best usable one.
    bool belowMinMargin = false;
    // The recommended setting leaves its oscillator and a standard node's no room for
    // oscillatorPpm each: no setting with a margin did, and it will not serve a typical bus.
    bool belowReference = false;
    double oscillatorPpm = 0; // as the options of the choice assumed it
};

// Runs the search for `inputs` and makes the choice into `choice`, reusing its storage. Inputs
// out of range raise InvalidArgument; a fault propagates.
void Choose(const SearchInputs& inputs, const ChoiceOptions& options, Choice& choice);

// The recommended one among `shown` (in list order), by the rule above.
std::optional<std::size_t> Recommended(std::span<const ProposalDetails> shown,
                                       const ChoiceOptions& options, double BaudrateValue);

// The choice for one rate at one clock, as the standard rates and the clock finder keep it.
struct RateChoice {
    double BaudrateValue = 0;               // Bd
    bool anyShown = false;                  // the search listed a proposal that passed the filter
    std::optional<ProposalDetails> setting; // the recommended one; none when nothing is usable
    Tier tier = Tier::Sound;                // as Choice::tier
    bool belowMinMargin = false;            // as Choice::belowMinMargin
    bool belowReference = false;            // as Choice::belowReference
    double oscillatorPpm = 0;               // as Choice::oscillatorPpm
};

// The rate's choice as `choice` made it.
RateChoice RateChoiceOf(const Choice& choice);

// Choose and RateChoiceOf in one.
RateChoice ChooseSetting(const SearchInputs& inputs, const ChoiceOptions& options);

} // namespace vq::engine
