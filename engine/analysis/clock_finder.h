// Which clock to fit for a set of rates.
//
// The clock finder makes the choice of a setting (engine/analysis/choice.h) for every clock of a
// list and every wanted rate, and ranks the clocks by what an engineer asks of one: the more
// rates whose recommendation is sound (Tier::Sound) the better, then by the smallest reference
// budget among the rates (engine/analysis/reference_node.h), largest first, a rate without a
// usable setting counting lowest; equal clocks keep list order.
#pragma once

#include "engine/analysis/choice.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace vq::engine {

// Common crystal and oscillator frequencies up to 20 MHz, MHz, ascending: round values, the
// UART crystals (multiples of 1.8432 MHz and 2.4576 MHz), the 2^n Hz watch and audio
// multiples, and the colour-television crystals.
inline constexpr std::array<double, 29> kCommonClocksMhz{
    1,      1.8432, 2,       2.4576, 3,      3.579545, 3.6864, 4,       4.096,   4.194304,
    4.9152, 5,      6,       6.144,  7.3728, 8,        9.8304, 10,      11.0592, 12,
    12.288, 14.318, 14.7456, 16,     16.384, 18,       18.432, 19.6608, 20};

// One clock with its choice for each wanted rate, in the order the rates were given.
struct ClockFit {
    double CpuFreqValue = 0; // MHz
    std::vector<RateChoice> rates;
    int soundRates = 0;           // rates whose recommendation is of Tier::Sound
    bool servesEveryRate = false; // every rate's is
    // The smallest reference budget among the rates' settings, ppm; minus infinity when a rate
    // has none.
    double smallestReferenceBudgetPpm = 0;
    // The largest |error| among the rates' settings; infinity when a rate has none.
    double largestErrorPercent = 0;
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
