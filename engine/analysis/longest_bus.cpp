#include "engine/analysis/longest_bus.h"

#include "runtime/errors.h"

#include <cmath>

namespace vq::engine {
namespace {

// Whether `timing` with `prop_seg_tq` quanta of time segment 1 for propagation keeps a margin
// above 0: FiguresOf's tolerance and margin, without the figures that do not change with it.
bool KeepsMargin(const BitTiming& timing, const BitTimingFigures& figures, SjwAtSplit sjw,
                 double error_percent, int prop_seg_tq) {
    BitTiming split = timing;
    split.phase_seg1_tq = timing.tseg1_tq() - prop_seg_tq;
    split.prop_seg_tq = prop_seg_tq;
    const int jump_tq = sjw == SjwAtSplit::Largest ? SjwMaxTq(split) : timing.sjw_tq;
    if (split.phase_seg1_tq < 1 || jump_tq < 1) {
        return false;
    }
    const double tolerance = 100.0 * ToleranceFractionOf<double>(figures.nb_tq, split.phase_seg1_tq,
                                                                 split.phase_seg2_tq, jump_tq);
    return tolerance - error_percent > 0.0;
}

} // namespace

std::optional<LongestRoundTrip>
LongestRoundTripOf(const BitTiming& timing, const BitTimingFigures& figures, SjwAtSplit sjw) {
    const double error = figures.rate_error_percent ? std::abs(*figures.rate_error_percent) : 0.0;
    const auto keeps = [&](int prop_seg_tq) {
        return KeepsMargin(timing, figures, sjw, error, prop_seg_tq);
    };
    if (!keeps(0)) {
        return std::nullopt;
    }
    // The margin falls as the propagation grows (phase segment 1 and the SJW shrink with it):
    // the largest p that keeps it lies between one that does and one that does not.
    int keeping = 0;
    int losing = timing.tseg1_tq(); // leaves no phase segment 1
    while (losing - keeping > 1) {
        const int middle = keeping + (losing - keeping) / 2;
        (keeps(middle) ? keeping : losing) = middle;
    }
    return LongestRoundTrip{.prop_seg_tq = keeping, .round_trip_ns = keeping * figures.tq_ns};
}

std::optional<double> LongestBusM(const BitTiming& timing, const LongestRoundTrip& longest,
                                  double node_delay_ns) {
    if (!std::isfinite(node_delay_ns) || node_delay_ns < 0.0) {
        throw InvalidArgument("The node delay must be a number of nanoseconds, 0 or more.");
    }
    const auto fits = [&](double tenths) {
        return PropagationQuanta(timing, RoundTripDelayNs(tenths / 10.0, node_delay_ns)) <=
               longest.prop_seg_tq;
    };
    // From one tenth above the quotient, which rounding may have put just below a whole tenth,
    // down to the first length that fits.
    const double quotient =
        (longest.round_trip_ns / 2.0 - node_delay_ns) / static_cast<double>(kSignalDelayNsPerM);
    for (double tenths = std::floor(quotient * 10.0) + 1.0; tenths >= 0.0; --tenths) {
        if (fits(tenths)) {
            return tenths / 10.0;
        }
    }
    return std::nullopt;
}

} // namespace vq::engine
