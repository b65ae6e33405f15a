// The node a setting will meet on a typical bus, and the room the two leave their oscillators.
//
// The reference node for a nominal rate R is set as the CiA DS-102 recommendation has it: 16
// quanta with the sample point after 14 (87.5 %) up to 500 kBd, 10 quanta after 8 (80 %) above
// 500 kBd up to 800 kBd, 8 quanta after 6 (75 %) above 800 kBd; phase segment 2 of 2 quanta, SJW
// 1, exactly at R. By the ISO 11898-1 conditions (engine/model/timing.h) its SJW decides its
// tolerance, 1 / (20 * nb): 0.3125 %, 0.5 %, 0.625 %.
//
// A setting with tolerance df and rate error e against R leaves its oscillator and that node's
// together 2 * min(df, df_ref) - |e|: the reference budget. A recommendation must leave each of
// the two oscillators its own tolerance (engine/analysis/choice.h).
#pragma once

#include "engine/model/timing.h"

#include <array>
#include <optional>

namespace vq::engine {

// The bands of the recommendation, slowest first: a rate takes the last band it is above.
struct ReferenceBand {
    double above_bd; // the band starts above this rate, Bd
    int nb_tq;       // its quanta per bit
};
inline constexpr std::array<ReferenceBand, 3> kReferenceBands{{{0, 16}, {500000, 10}, {800000, 8}}};

struct ReferenceNode {
    int nb_tq = 0;         // quanta per bit
    int tseg1_tq = 0;      // time segment 1: the sample point is after 1 + tseg1 quanta
    int phase_seg2_tq = 2; // phase segment 2
    int sjw_tq = 1;        // synchronisation jump width
};

// The reference node for the nominal rate `rate_bd`.
ReferenceNode ReferenceNodeAt(double rate_bd);

// Its oscillator tolerance, percent: 100 / (20 * nb).
double ReferenceTolerancePercent(double rate_bd);

// The largest of those, the fastest band's, percent: no setting leaves room beside a standard
// node for oscillators that deviate this much each.
double LargestReferenceTolerancePercent();

// The reference budget of a setting with `figures`, ppm: 1e4 * (2 * min(tolerance, the
// reference node's) - |error|) in percent, against the wanted rate; without one (`figures` then
// has no error), against the setting's own real rate with an error of 0. None without a
// tolerance.
std::optional<double> ReferenceBudgetPpm(const BitTimingFigures& figures,
                                         std::optional<double> wanted_rate_bd);

// The same of a tolerance and a signed rate error against `nominal_rate_bd`, both in percent.
double ReferenceBudgetPpm(double tolerance_percent, double error_percent, double nominal_rate_bd);

} // namespace vq::engine
