// Which setting to take for a rate, and which clock to fit for a set of rates.
//
// A choice runs the search for one CPU frequency and baud rate, keeps the proposals within an
// optional largest error, works out their details (engine/bit_analysis.h) and picks the
// recommended one. The clock finder makes that choice for every clock of a list and every
// wanted rate, and ranks the clocks: those that serve every rate with a positive margin first,
// then by the largest |error| among the rates, smallest first; equal clocks keep list order.
#pragma once

#include "engine/bit_analysis.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace vq::engine {

// The rates `vq824t-btr CPU_MHZ` answers for when no baud rate is given, Bd.
inline constexpr std::array<double, 9> kStandardBaudRates{10000,  20000,  50000,  100000, 125000,
                                                          250000, 500000, 800000, 1000000};

// Common crystal and oscillator frequencies up to 20 MHz, MHz, ascending: round values, the
// UART crystals (multiples of 1.8432 MHz and 2.4576 MHz), the 2^n Hz watch and audio
// multiples, and the colour-television crystals.
inline constexpr std::array<double, 29> kCommonClocksMhz{
    1,      1.8432, 2,       2.4576, 3,      3.579545, 3.6864, 4,       4.096,   4.194304,
    4.9152, 5,      6,       6.144,  7.3728, 8,        9.8304, 10,      11.0592, 12,
    12.288, 14.318, 14.7456, 16,     16.384, 18,       18.432, 19.6608, 20};

// What shapes a choice: the round-trip propagation delay, the sample point aimed at (else
// DefaultSamplePointTargetPercent) and the largest |error| a proposal may have to be shown.
struct ChoiceOptions {
    double t_prop_ns = 0;
    std::optional<double> samplePointTargetPercent;
    std::optional<double> maxErrorPercent;
};

// The details of `proposals` (listed by the search for `inputs`) in list order, those beyond
// the largest error left out.
std::vector<ProposalDetails> ShownDetails(std::span<const Proposal> proposals,
                                          const SearchInputs& inputs, const ChoiceOptions& options);

// The sample point aimed at for `BaudrateValue`.
double SamplePointTargetPercent(const ChoiceOptions& options, double BaudrateValue);

// The choice for one rate at one clock.
struct RateChoice {
    double BaudrateValue = 0;               // Bd
    bool anyShown = false;                  // the search listed a proposal that passed the filter
    std::optional<ProposalDetails> setting; // the recommended one; none when nothing is usable
};

RateChoice ChooseSetting(const SearchInputs& inputs, const ChoiceOptions& options);

// One clock with its choice for each wanted rate, in the order the rates were given.
struct ClockFit {
    double CpuFreqValue = 0; // MHz
    std::vector<RateChoice> rates;
    bool servesEveryRate = false;   // every rate has a setting with a positive margin
    double largestErrorPercent = 0; // the largest |error| among the rates; infinity when a
                                    // rate has no setting
};

// The most choices (clocks times rates) that RankClocks makes: its time and memory grow with
// their number, about 0.4 kB each.
inline constexpr long long kMostClockChoices = 200000;

// Every clock of `clocksMhz` with its choices for `baudRates`, ranked as above. Throws
// InvalidArgument for more than kMostClockChoices choices.
std::vector<ClockFit> RankClocks(std::span<const double> clocksMhz,
                                 std::span<const double> baudRates, const ChoiceOptions& options);

// The clocks FROM + i * STEP (MHz) for i = 0, 1, ... up to TO; a last value within a billionth
// of a step of TO is TO itself, so rounding never drops or nudges the end of the range.
// Throws InvalidArgument unless STEP > 0 and FROM <= TO, or when the range holds more than
// kMostClockChoices clocks (the choices for a single rate).
std::vector<double> ClockRange(double fromMhz, double toMhz, double stepMhz);

} // namespace vq::engine
