// The bit-timing search of the VQ824T CAN module.
//
// For a CPU frequency (MHz) and a wanted baud rate (Bd) the search tries every baud rate
// prescaler the module takes (BRP = prescaler - 1, 0..63), keeps those for which the unrounded
// number of time quanta the two time segments must fill (TsegTotal) lies in [7, 24], and for
// each of them every split into NTseg1 (2..16) and NTseg2 (2..8) quanta. The ranges of the
// prescaler and the segments are those of the VQ824T's row of controller limits
// (engine/model/controllers.h); the window of TsegTotal is the list's own. Every formula is
// evaluated in IEEE double in the order written below, every double->integer step rounds half to
// even, and every step is tested for faults (engine/model/search_steps.h): the printed digits
// depend on it.
//
// The search is a template over a visitor, so that the texts for the window
// (engine/search/calculate_it.h), the records for the command line and the bare arithmetic for the
// benchmark all run the same loop.
#pragma once

#include "engine/model/btr_register.h"
#include "engine/model/controllers.h"
#include "engine/model/search_steps.h"
#include "engine/model/timing.h"
#include "engine/search/input_fields.h"
#include "runtime/conversions.h"

#include <cstdint>

namespace vq::engine {

// One listed setting of the bit timing register.
struct Proposal {
    std::int16_t BRP = 0;    // baud rate prescaler - 1, 0..63
    std::int16_t NTseg1 = 0; // time segment 1, in time quanta (2..16)
    std::int16_t NTseg2 = 0; // time segment 2, in time quanta (2..8)
    std::int16_t BTR = 0;    // register value: EncodeBtr of the three fields above, SJW 0
    double Tq = 0;           // one time quantum, ns
    double SP = 0;           // sample point, % of the bit, against the unrounded TsegTotal + 1
    double BaudrateReal = 0; // real baud rate of this register value, Bd
    std::int16_t Nb = 0;     // time quanta per bit: NTseg1 + NTseg2 + 1
};

// The window of TsegTotal that is searched, in time quanta; both bounds belong to it.
inline constexpr double kTsegTotalMin = 7.0;
inline constexpr double kTsegTotalMax = 24.0;
// The quanta per bit the list offers: that window with the synchronisation quantum.
inline constexpr int kListNbFewest = static_cast<int>(kTsegTotalMin) + 1;
inline constexpr int kListNbMost = static_cast<int>(kTsegTotalMax) + 1;

namespace detail {
[[noreturn]] void RaiseInputOutOfRange(const InputField& field);
}

// The search is defined for the inputs the input boxes accept: CpuFreqValue in ]0;20] MHz and
// BaudrateValue in ]0;1000000] Bd. Others (NaN too) raise InvalidArgument with the box's
// range message.
inline void RequireInputsInRange(double CpuFreqValue, double BaudrateValue) {
    if (!InRange(kCpuFreqField, CpuFreqValue)) [[unlikely]] {
        detail::RaiseInputOutOfRange(kCpuFreqField);
    }
    if (!InRange(kBaudrateField, BaudrateValue)) [[unlikely]] {
        detail::RaiseInputOutOfRange(kBaudrateField);
    }
}

// Runs the search. The visitor is told, in this order: OscillatorPeriod(ToscValue in ns),
// BitTime(TbitValue in µs), then Found(proposal) for each proposal in ascending BRP and, within
// one BRP, ascending NTseg1. Returns the number of proposals. Inputs out of range raise
// InvalidArgument before anything is told; an ArithmeticFault ends the run at the failing
// step, and what the visitor was told before stays told.
template <class Visitor>
int SearchBitTimings(double CpuFreqValue, double BaudrateValue, Visitor& visitor) {
    RequireInputsInRange(CpuFreqValue, BaudrateValue);

    const double ToscValue = Checked(kToscStep, (1.0 / CpuFreqValue) * 1000.0);
    visitor.OscillatorPeriod(ToscValue);
    const double TbitValue = Checked(kTbitStep, (1.0 / BaudrateValue) * 1000000.0);
    visitor.BitTime(TbitValue);
    const double clockHz = Checked(kClockStep, CpuFreqValue * 1000000.0);

    constexpr ControllerLimits kLimits = kVq824tLimits;
    int found = 0;
    for (std::int16_t BRP = kLimits.brp_min - 1; BRP <= kLimits.brp_max - 1;
         BRP += kLimits.brp_inc) {
        const std::int16_t D = Checked16(kTsegStep, PeriodsPerQuantum(kLimits, BRP + 1));
        const double TsegTotal = Checked(kTsegStep, clockHz / (D * BaudrateValue) - 1.0);
        if (TsegTotal > kTsegTotalMax || TsegTotal < kTsegTotalMin) {
            continue;
        }

        const std::int16_t NTseg1Max = TsegTotal > kLimits.tseg1_max_tq
                                           ? kLimits.tseg1_max_tq
                                           : RoundHalfEven(TsegTotal, kTsegStep);
        for (std::int16_t NTseg1 = kLimits.tseg1_min_tq; NTseg1 <= NTseg1Max; ++NTseg1) {
            const std::int16_t NTseg2 = RoundHalfEven(TsegTotal - NTseg1, kTsegStep);
            if (NTseg2 > kLimits.tseg2_max_tq || NTseg2 < kLimits.tseg2_min_tq) {
                continue;
            }

            Proposal proposal;
            proposal.BRP = BRP;
            proposal.NTseg1 = NTseg1;
            proposal.NTseg2 = NTseg2;
            proposal.BTR = EncodeBtr({.BRP = BRP, .NTseg1 = NTseg1, .NTseg2 = NTseg2});
            proposal.Tq = QuantumNsOf(D, ToscValue);
            proposal.SP = Checked(kSpStep, ((NTseg1 + 1) / (TsegTotal + 1.0)) * 100.0);
            // The real rate and the quanta per bit are those of this very register value, so
            // that they also match it when TsegTotal ends in one half and NTseg1 + NTseg2
            // alternates between the two neighbouring whole numbers.
            proposal.Nb = Checked16(kNbStep, NTseg1 + NTseg2 + 1);
            proposal.BaudrateReal = RateBdOf(clockHz, proposal.Nb, D);
            visitor.Found(proposal);
            ++found;
        }
    }
    return found;
}

} // namespace vq::engine
