#include "engine/analysis/reference_node.h"

#include <algorithm>
#include <cmath>

namespace vq::engine {

namespace {

ReferenceNode NodeOf(const ReferenceBand& band) {
    ReferenceNode node;
    node.nb_tq = band.nb_tq;
    node.tseg1_tq = band.nb_tq - 1 - node.phase_seg2_tq;
    return node;
}

double TolerancePercentOf(const ReferenceNode& node) {
    return 100.0 *
           ToleranceFractionOf<double>(node.nb_tq, node.tseg1_tq, node.phase_seg2_tq, node.sjw_tq);
}

} // namespace

ReferenceNode ReferenceNodeAt(double rate_bd) {
    const ReferenceBand* taken = &kReferenceBands.front();
    for (const ReferenceBand& band : kReferenceBands) {
        if (rate_bd > band.above_bd) {
            taken = &band;
        }
    }
    return NodeOf(*taken);
}

double ReferenceTolerancePercent(double rate_bd) {
    return TolerancePercentOf(ReferenceNodeAt(rate_bd));
}

double LargestReferenceTolerancePercent() {
    return TolerancePercentOf(NodeOf(kReferenceBands.back()));
}

double ReferenceBudgetPpm(double tolerance_percent, double error_percent, double nominal_rate_bd) {
    const double shared = std::min(tolerance_percent, ReferenceTolerancePercent(nominal_rate_bd));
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
