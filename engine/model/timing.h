// One bit-timing setting and everything said about it.
//
// A BitTiming is a setting in time quanta (prescaler, propagation segment, phase segments 1
// and 2, synchronisation jump width) with the controller and the clock it belongs to. FiguresOf
// computes each of its figures by one formula: the time quantum, the quanta per bit, the real
// rate and its error against a wanted rate, the real sample point, the oscillator tolerance at
// its SJW and the margin the error leaves of it. The search's list lines, the records, the
// details window and the choice of a setting all read their figures from here.
//
// Every quotient is taken in double in the order the formulas are written, with the search's
// own steps (engine/model/search_steps.h), and the time quantum and the real rate by the formulas
// the search's list lines take them from (QuantumNsOf, RateBdOf): they come out bit for bit alike.
// The tolerance conditions are those of the ISO 11898-1 bit timing requirements.
//
// The same setting in whole numbers with its clock in whole Hz, for exact figures, is a
// QuantaTiming (engine/model/quanta_timing.h), which names the conversions between the two. Both
// take the quantum from PeriodsPerQuantum (engine/model/controllers.h) and the sample point and the
// tolerance from the formulas below, in double here and in exact fractions there.
#pragma once

#include "engine/model/controllers.h"
#include "engine/model/search_steps.h"

#include <algorithm>

#include <cstdint>
#include <optional>

namespace vq::engine {

// The real sample point: 100 * (1 + tseg1) / nb, in percent.
template <class Number> Number SamplePointPercentOf(int tseg1_tq, int nb_tq) {
    return Number(100) * Number(1 + tseg1_tq) / Number(nb_tq);
}

// The oscillator tolerance of a receiver as a fraction, by the ISO 11898-1 conditions:
// min(min(ps1, ps2) / (2 * (13 * nb - ps2)), jump / (20 * nb)), where `jump_tq` is the SJW
// that resynchronisation may use. For phase segment 1 of at least 1 quantum.
template <class Number>
constexpr Number ToleranceFractionOf(int nb_tq, int ps1_tq, int ps2_tq, int jump_tq) {
    const Number phase = Number(std::min(ps1_tq, ps2_tq)) / Number(2 * (13 * nb_tq - ps2_tq));
    const Number jump = Number(jump_tq) / Number(20 * nb_tq);
    return jump < phase ? jump : phase;
}

// The time quantum in ns from the periods of the given clock per quantum and that clock's
// period in ns. The search's list lines (engine/search/bit_timing.h) and FiguresOf both take it
// from here, so that it comes out bit for bit alike in both.
inline double QuantumNsOf(std::int16_t periodsPerQuantum, double clockPeriodNs) {
    return Checked(kTqStep, periodsPerQuantum * clockPeriodNs);
}

// The real rate in Bd from the given clock in Hz, the quanta per bit and the periods of that
// clock per quantum: clock / (nb * periods per quantum). Shared as QuantumNsOf is.
inline double RateBdOf(double clockHz, std::int16_t nbTq, std::int16_t periodsPerQuantum) {
    return Checked(kBaudrateStep, clockHz / Checked16(kBaudrateStep, nbTq * periodsPerQuantum));
}

struct BitTiming {
    const ControllerLimits* controller = &kVq824tLimits;
    double clock_mhz = 0;  // the clock the controller is given (the VQ824T's CPU clock), MHz
    int prescaler = 1;     // clock periods of the CAN clock per time quantum
    int prop_seg_tq = 0;   // propagation segment
    int phase_seg1_tq = 0; // phase segment 1; below 1 when the propagation takes all of tseg1
    int phase_seg2_tq = 0; // phase segment 2
    int sjw_tq = 0;        // synchronisation jump width; 0 when there is none to choose

    int tseg1_tq() const { return prop_seg_tq + phase_seg1_tq; }
};

struct BitTimingFigures {
    double tq_ns = 0;                // clock_divider * prescaler * (1000 / clock_mhz)
    std::int16_t nb_tq = 0;          // quanta per bit: 1 (synchronisation) + tseg1 + tseg2
    double rate_bd = 0;              // clock_mhz * 1e6 / (nb_tq * clock_divider * prescaler)
    double sample_point_percent = 0; // 100 * (1 + tseg1) / nb_tq
    // Against the wanted rate, when one is given: (rate - wanted) / wanted * 100.
    std::optional<double> rate_error_percent;
    // Present when phase segment 1 is at least 1 quantum and an SJW is set:
    // 100 * min(min(ps1, ps2) / (2 * (13 * nb - ps2)), sjw / (20 * nb)).
    std::optional<double> tolerance_percent;
    // tolerance_percent - |rate_error_percent|, when both are present.
    std::optional<double> margin_percent;
};

// The figures of `timing`, its rate error and margin against `wanted_rate_bd` when given. A
// step that leaves the double range raises ArithmeticFault naming it.
BitTimingFigures FiguresOf(const BitTiming& timing, std::optional<double> wanted_rate_bd);

// The largest SJW `timing` allows: min(controller's largest, ps1, ps2); 0 when phase segment 1
// is below 1 quantum.
inline int SjwMaxTq(const BitTiming& timing) {
    if (timing.phase_seg1_tq < 1) {
        return 0;
    }
    return std::min({timing.controller->sjw_max_tq, timing.phase_seg1_tq, timing.phase_seg2_tq});
}

// `timing` with SJW `sjw_tq`. Throws InvalidArgument unless 1 <= sjw_tq <= SjwMaxTq(timing).
BitTiming WithSjw(BitTiming timing, int sjw_tq);

// The quanta of `timing` that a round-trip propagation delay of `t_prop_ns` (bus there and back
// plus transceiver and controller delays) takes: ceil(t_prop / tq - 1e-9), at most the quanta
// per bit; 0 without a delay. Throws InvalidArgument for a negative or non-finite delay.
int PropagationQuanta(const BitTiming& timing, double t_prop_ns);

// `timing` with time segment 1 split for a round-trip propagation delay of `t_prop_ns`: the
// propagation segment is PropagationQuanta, phase segment 1 the rest of time segment 1 (below 1
// when the delay takes all of it), and the SJW the largest that split allows. Inline, so that a
// caller's value stays in registers.
inline BitTiming SplitForDelay(BitTiming timing, double t_prop_ns) {
    const int tseg1 = timing.tseg1_tq();
    timing.prop_seg_tq = PropagationQuanta(timing, t_prop_ns);
    timing.phase_seg1_tq = tseg1 - timing.prop_seg_tq;
    timing.sjw_tq = SjwMaxTq(timing);
    return timing;
}

// How long a signal takes along a CAN cable, one way, ns per metre: the list's round trip below
// and the bus check's (engine/analysis/bus.h) both take it from here.
inline constexpr int kSignalDelayNsPerM = 5;

// The longest bus and node delay that the details window and the command line take, in whole
// metres and whole ns from 0.
inline constexpr int kBusLengthMaxM = 10000;
inline constexpr int kNodeDelayMaxNs = 10000;

// The round-trip propagation delay of a bus of `busLengthM` metres whose nodes each add
// `nodeDelayNs` (transceiver and controller): 2 * (length * kSignalDelayNsPerM + node delay).
double RoundTripDelayNs(double busLengthM, double nodeDelayNs);

} // namespace vq::engine
