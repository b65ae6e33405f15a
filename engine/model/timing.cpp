#include "engine/model/timing.h"

#include "runtime/errors.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vq::engine {
namespace {

constexpr FaultStep kErrorStep{"the baud rate error", kBaudTooSmall};

} // namespace

BitTimingFigures FiguresOf(const BitTiming& timing, std::optional<double> wanted_rate_bd) {
    BitTimingFigures figures;
    // The quantum as clock periods times the period, as the search computes it.
    const std::int16_t periodsPerQuantum =
        Checked16(kTsegStep, PeriodsPerQuantum(*timing.controller, timing.prescaler));
    const double clockPeriodNs = Checked(kToscStep, (1.0 / timing.clock_mhz) * 1000.0);
    figures.tq_ns = QuantumNsOf(periodsPerQuantum, clockPeriodNs);
    figures.nb_tq = Checked16(kNbStep, 1 + timing.tseg1_tq() + timing.phase_seg2_tq);
    figures.rate_bd = RateBdOf(Checked(kClockStep, timing.clock_mhz * 1000000.0), figures.nb_tq,
                               periodsPerQuantum);
    figures.sample_point_percent = SamplePointPercentOf<double>(timing.tseg1_tq(), figures.nb_tq);
    if (wanted_rate_bd) {
        figures.rate_error_percent =
            Checked(kErrorStep, (figures.rate_bd - *wanted_rate_bd) / *wanted_rate_bd * 100.0);
    }
    if (timing.phase_seg1_tq >= 1 && timing.sjw_tq >= 1) {
        // At the setting's own SJW, as its register holds it.
        figures.tolerance_percent =
            100.0 * ToleranceFractionOf<double>(figures.nb_tq, timing.phase_seg1_tq,
                                                timing.phase_seg2_tq, timing.sjw_tq);
        if (figures.rate_error_percent) {
            figures.margin_percent =
                *figures.tolerance_percent - std::abs(*figures.rate_error_percent);
        }
    }
    return figures;
}

BitTiming WithSjw(BitTiming timing, int sjw_tq) {
    const int largest = SjwMaxTq(timing);
    if (largest == 0) {
        throw InvalidArgument("This setting leaves no phase segment 1 for this bus, so it has "
                              "no SJW.");
    }
    if (sjw_tq < 1 || sjw_tq > largest) {
        throw InvalidArgument("The SJW must be from 1 to " + std::to_string(largest) +
                              " quanta for this setting.");
    }
    timing.sjw_tq = sjw_tq;
    return timing;
}

int PropagationQuanta(const BitTiming& timing, double t_prop_ns) {
    if (!std::isfinite(t_prop_ns) || t_prop_ns < 0.0) {
        throw InvalidArgument("The propagation delay must be a number of nanoseconds, 0 or more.");
    }
    if (t_prop_ns == 0.0) {
        return 0;
    }
    // The small term keeps an exact multiple of the quantum from rounding up to one more. A
    // delay longer than the whole bit leaves no phase segment 1 whatever its length, so it is
    // capped there: such a setting is unusable, not a fault.
    const int nb_tq = 1 + timing.tseg1_tq() + timing.phase_seg2_tq;
    const double quanta = std::ceil(t_prop_ns / FiguresOf(timing, std::nullopt).tq_ns - 1e-9);
    return quanta < nb_tq ? static_cast<int>(quanta) : nb_tq;
}

double RoundTripDelayNs(double busLengthM, double nodeDelayNs) {
    return 2.0 * (busLengthM * static_cast<double>(kSignalDelayNsPerM) + nodeDelayNs);
}

} // namespace vq::engine
