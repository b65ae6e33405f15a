#include "engine/analysis/host_match.h"

#include "engine/analysis/bus.h"
#include "engine/codecs/ip_link.h"
#include "engine/codecs/networkd_can.h"
#include "engine/codecs/pcan_basic_word.h"
#include "engine/codecs/python_can_timing.h"
#include "runtime/errors.h"

#include <algorithm>

namespace vq::engine {
namespace {

constexpr Int128 kPerMillion = 1000000;

// A split that fits the host's limits and rules, with its SJW, among those of the smallest rate
// difference.
struct Candidate {
    QuantaTiming timing;
    Ratio sample_point_distance;
    std::optional<Ratio> budget;
};

// Whether `x` comes before `y` once both are within the sample-point band: the larger budget,
// then the nearer sample point, more quanta, the smaller prescaler, the smaller time segment 1.
bool Before(const Candidate& x, const Candidate& y) {
    if (x.budget && y.budget && *x.budget != *y.budget) {
        return *x.budget > *y.budget;
    }
    if (const int c = Compare(x.sample_point_distance, y.sample_point_distance); c != 0) {
        return c < 0;
    }
    if (x.timing.nb_tq() != y.timing.nb_tq()) {
        return x.timing.nb_tq() > y.timing.nb_tq();
    }
    if (x.timing.brp != y.timing.brp) {
        return x.timing.brp < y.timing.brp;
    }
    return x.timing.tseg1_tq < y.timing.tseg1_tq;
}

// The choice among candidates of one rate difference. A candidate without a budget (the
// propagation leaves a node no phase segment 1) competes only when none has one.
const Candidate& Choose(const std::vector<Candidate>& candidates) {
    const bool budgeted =
        std::ranges::any_of(candidates, [](const Candidate& c) { return c.budget.has_value(); });
    const auto competes = [&](const Candidate& c) { return c.budget.has_value() == budgeted; };
    std::optional<Ratio> nearest;
    for (const Candidate& c : candidates) {
        if (competes(c) && (!nearest || c.sample_point_distance < *nearest)) {
            nearest = c.sample_point_distance;
        }
    }
    const Ratio band = *nearest + kHostSamplePointBandPoints;
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
        if (competes(c) && c.sample_point_distance <= band &&
            (best == nullptr || Before(c, *best))) {
            best = &c;
        }
    }
    return *best;
}

} // namespace

HostMatch MatchHost(const ControllerLimits& host, std::int64_t host_clock_hz,
                    const Vq824tSetting& vq824t, std::int64_t nominal_rate_bd,
                    std::int64_t prop_delay_ps) {
    if (host_clock_hz < 1 || host_clock_hz > kBusClockHzMax || vq824t.cpu_clock_hz < 1 ||
        vq824t.cpu_clock_hz > kBusClockHzMax) {
        throw InvalidArgument("A clock must be from 1 Hz to 1 GHz.");
    }
    if (nominal_rate_bd < 1 || nominal_rate_bd > kBusNominalRateBdMax) {
        throw InvalidArgument("The nominal rate must be from 1 to 1000000 Bd.");
    }
    if (prop_delay_ps < 0 || prop_delay_ps > kBusDelayPsMax) {
        throw InvalidArgument("The propagation delay must be from 0 to 1 ms.");
    }
    RequireWithinLimits(vq824t.timing, kVq824tLimits);

    const NodeFigures vq = NodeFiguresOf(kVq824tLimits, vq824t.cpu_clock_hz, vq824t.timing);
    const int vq_ps1 =
        vq824t.timing.tseg1_tq -
        PropagationQuanta(kVq824tLimits, vq824t.cpu_clock_hz, vq824t.timing.brp, prop_delay_ps);
    const std::optional<Ratio> vq_df =
        ToleranceOf(vq.nb_tq, vq_ps1, vq824t.timing.tseg2_tq, vq824t.timing.sjw_tq);
    const Ratio nominal(nominal_rate_bd);

    std::optional<Ratio> smallest_difference;
    std::vector<Candidate> candidates; // of the smallest rate difference so far
    for (int brp = host.brp_min; brp <= host.brp_max; brp += host.brp_inc) {
        const int prop = PropagationQuanta(host, host_clock_hz, brp, prop_delay_ps);
        const Int128 periods_per_quantum = PeriodsPerQuantum(host, brp);
        // The rate difference falls as nb nears clock / (periods per quantum * the VQ824T's
        // rate) and rises beyond it, so at this prescaler only the whole nb on either side of
        // that (within the limits) can have the smallest difference.
        const int nb_min = 1 + host.tseg1_min_tq + host.tseg2_min_tq;
        const int nb_max = 1 + host.tseg1_max_tq + host.tseg2_max_tq;
        const Int128 nb_above =
            (Ratio(host_clock_hz) / (Ratio(periods_per_quantum) * vq.rate_bd)).Ceil();
        const int nb_first = static_cast<int>(std::clamp<Int128>(nb_above - 1, nb_min, nb_max));
        const int nb_last = static_cast<int>(std::clamp<Int128>(nb_above, nb_min, nb_max));
        for (int nb = nb_first; nb <= nb_last; ++nb) {
            const Ratio rate(host_clock_hz, periods_per_quantum * nb);
            const Ratio difference = Abs(rate - vq.rate_bd) / vq.rate_bd;
            if (smallest_difference && difference > *smallest_difference) {
                continue;
            }
            for (int tseg1 = host.tseg1_min_tq; tseg1 <= host.tseg1_max_tq; ++tseg1) {
                const int tseg2 = nb - 1 - tseg1;
                if (tseg2 < host.tseg2_min_tq || tseg2 > host.tseg2_max_tq) {
                    continue;
                }
                Candidate candidate;
                candidate.timing = {.brp = brp, .tseg1_tq = tseg1, .tseg2_tq = tseg2};
                const int ps1 = tseg1 - prop;
                candidate.timing.sjw_tq =
                    std::max(1, std::min({host.sjw_max_tq, tseg2, KernelPhaseSeg1Tq(tseg1), ps1,
                                          SjwAllowedByRules(host, tseg2)}));
                if (BreaksRules(candidate.timing, host)) {
                    continue; // no SJW of 1 or more keeps the rules, or time segment 1 breaks one
                }
                candidate.sample_point_distance =
                    Abs(SamplePointPercentOf<Ratio>(tseg1, nb) - vq.sample_point_percent);
                const auto df = ToleranceOf(nb, ps1, tseg2, candidate.timing.sjw_tq);
                if (df && vq_df) {
                    candidate.budget =
                        Ratio(2) * Min(*df, *vq_df) - Abs(rate - vq.rate_bd) / nominal;
                }
                if (!smallest_difference || difference < *smallest_difference) {
                    smallest_difference = difference;
                    candidates.clear();
                }
                candidates.push_back(candidate);
            }
        }
    }
    if (candidates.empty()) {
        throw InvalidArgument("The host controller's limits and rules leave no setting.");
    }
    const Candidate& chosen = Choose(candidates);

    HostMatch match;
    match.host = &host;
    match.host_clock_hz = host_clock_hz;
    match.timing = chosen.timing;
    match.tq_ns = codecs::TqNsOfPrescaler(chosen.timing.brp, host_clock_hz);
    match.prop_seg_tq = KernelPropSegTq(chosen.timing.tseg1_tq);
    match.phase_seg1_tq = KernelPhaseSeg1Tq(chosen.timing.tseg1_tq);
    match.phase_seg2_tq = chosen.timing.tseg2_tq;
    const NodeFigures figures = NodeFiguresOf(host, host_clock_hz, chosen.timing);
    match.rate_bd = figures.rate_bd;
    match.rate_difference_ppm = (figures.rate_bd - vq.rate_bd) / vq.rate_bd * Ratio(kPerMillion);
    match.sample_point_percent = figures.sample_point_percent;
    match.sample_point_difference_points = figures.sample_point_percent - vq.sample_point_percent;
    if (chosen.budget) {
        match.oscillator_budget_ppm = *chosen.budget * Ratio(kPerMillion);
    }
    // A host that cannot come near the VQ824T's rate gets its figures and the warning, but
    // nothing to set it up with: neither a command nor register values.
    if (*smallest_difference > kHostRateDifferenceMax) {
        match.warnings.push_back(
            std::string(host.name) + " cannot come within " +
            std::to_string(kHostRateDifferenceMaxPercent) +
            " % of the VQ824T's real rate at this clock, so no ip link " +
            (host.codec != nullptr ? "command and no register values are" : "command is") +
            " given.");
        return match;
    }
    match.ip_link = codecs::IpLinkCommand(chosen.timing, host_clock_hz);
    if (!match.ip_link) {
        match.warnings.push_back(
            "The time quantum in whole ns does not give the prescaler back at this clock, "
            "so no ip link command is given.");
    }
    if (host.codec != nullptr) {
        match.registers = host.codec->encode(chosen.timing, host);
    }
    if (match.ip_link) {
        match.systemd_networkd = codecs::NetworkdCanSection(chosen.timing, host_clock_hz);
        match.python_can = codecs::PythonCanBitTiming(chosen.timing, host_clock_hz);
        match.pcan_basic_btr0btr1 = codecs::PcanBasicBtr0Btr1(chosen.timing, host, host_clock_hz);
    }
    return match;
}

} // namespace vq::engine
