/*
 * Maps a nominal rate to a band of the table, and from the band to a node or to its tolerance. The
 * node is built on each call, while the tolerances come from an array computed at compile time
 * that shares the table's indices. The budget functions set the smaller of the two tolerances
 * against the rate error.
 */
#include "engine/analysis/reference_node.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace vq::engine {

namespace {

constexpr ReferenceNode NodeOf(const ReferenceBand& band) {
    ReferenceNode node;
    node.nb_tq = band.nb_tq;
    // The bit is one sync quantum plus both segments: 16 quanta leave 16 - 1 - 2 = 13 here.
    node.tseg1_tq = band.nb_tq - 1 - node.phase_seg2_tq;
    return node;
}

constexpr double TolerancePercentOf(const ReferenceNode& node) {
    return 100.0 *
           ToleranceFractionOf<double>(node.nb_tq, node.tseg1_tq, node.phase_seg2_tq, node.sjw_tq);
}

// Each band's tolerance, worked out once: the choice asks for it of every setting it weighs.
constexpr std::array<double, kReferenceBands.size()> kBandTolerancePercent = [] {
    std::array<double, kReferenceBands.size()> percent{};
    for (std::size_t band = 0; band < kReferenceBands.size(); ++band) {
        percent[band] = TolerancePercentOf(NodeOf(kReferenceBands[band]));
    }
    return percent;
}();

// The index of the band of `rate_bd`: the last one it is above.
std::size_t BandOf(double rate_bd) {
    // The comparison below is strict, so exactly 500000 stays in band 0, and a rate of 0 or less
    // also ends there.
    std::size_t taken = 0;
    for (std::size_t band = 1; band < kReferenceBands.size(); ++band) {
        taken = rate_bd > kReferenceBands[band].above_bd ? band : taken;
    }
    return taken;
}

} // namespace

ReferenceNode ReferenceNodeAt(double rate_bd) {
    return NodeOf(kReferenceBands[BandOf(rate_bd)]);
}

double ReferenceTolerancePercent(double rate_bd) {
    return kBandTolerancePercent[BandOf(rate_bd)];
}

double LargestReferenceTolerancePercent() {
    // Holds only while the table's last band has the fewest quanta.
    return kBandTolerancePercent.back();
}

double ReferenceBudgetPpm(double tolerance_percent, double error_percent, double nominal_rate_bd) {
    const double shared = std::min(tolerance_percent, ReferenceTolerancePercent(nominal_rate_bd));
    // Percent to ppm: 0.3125 shared and an error of -0.1 give 5250; a large error makes it
    // negative.
    return 1e4 * (2.0 * shared - std::abs(error_percent));
}

std::optional<double> ReferenceBudgetPpm(const BitTimingFigures& figures,
                                         std::optional<double> wanted_rate_bd) {
    if (!figures.tolerance_percent) {
        return std::nullopt;
    }
    return ReferenceBudgetPpm(*figures.tolerance_percent, figures.rate_error_percent.value_or(0.0),
                              wanted_rate_bd.value_or(figures.rate_bd));
}

} // namespace vq::engine
