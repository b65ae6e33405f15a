// The bit-timing search of the VQ824T CAN module.
//
// For a CPU frequency (MHz) and a wanted baud rate (Bd) the search tries every baud rate
// prescaler BRP 0..63, keeps those for which the unrounded number of time quanta the two time
// segments must fill (TsegTotal) lies in [7, 24], and for each of them every split into
// NTseg1 (2..16) and NTseg2 (2..8) quanta. Every formula is evaluated in IEEE double in the
// order written below, every double->integer step rounds half to even, and every integer is
// a checked 16-bit value: the printed digits depend on it.
//
// The search core is a template over a visitor, so that the texts for the window, the records
// for the command line and the bare arithmetic for the benchmark all run the same loop.
#pragma once

#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace vq::engine {

// One listed setting of the bit timing register.
struct Proposal {
    std::int16_t BRP = 0;    // baud rate prescaler, 0..63
    std::int16_t NTseg1 = 0; // time segment 1, in time quanta (2..16)
    std::int16_t NTseg2 = 0; // time segment 2, in time quanta (2..8)
    std::int16_t BTR = 0;    // register value: (NTseg2-1)<<12 | (NTseg1-1)<<8 | BRP
    double Tq = 0;           // one time quantum, ns
    double SP = 0;           // sample point, % of the bit, against the unrounded TsegTotal + 1
    double BaudrateReal = 0; // real baud rate of this register value, Bd
    std::int16_t Nb = 0;     // time quanta per bit: NTseg1 + NTseg2 + 1
};

namespace detail {

[[noreturn]] void RaiseFloatingPointFault(double result, const char* step, const char* cause);
[[noreturn]] void RaiseIntegerOverflow(const char* step);

// C++ does not trap floating-point faults, so each step's result is tested instead: with
// finite operands, a non-finite result means overflow or an invalid operation.
inline double Checked(double result, const char* step, const char* cause) {
    if (!std::isfinite(result)) [[unlikely]] {
        RaiseFloatingPointFault(result, step, cause);
    }
    return result;
}

inline double CheckedQuotient(double dividend, double divisor, const char* step,
                              const char* cause) {
    if (divisor == 0.0) [[unlikely]] {
        throw ArithmeticFault(ArithmeticFault::Kind::DivisionByZero, step, cause);
    }
    return Checked(dividend / divisor, step, cause);
}

inline std::int16_t Checked16(std::int32_t value, const char* step) {
    if (value < INT16_MIN || value > INT16_MAX) [[unlikely]] {
        RaiseIntegerOverflow(step);
    }
    return static_cast<std::int16_t>(value);
}

inline constexpr const char* kToscStep = "the oscillator period (Tosc)";
inline constexpr const char* kTbitStep = "the bit time (Tbit)";
inline constexpr const char* kTsegStep = "the number of time quanta (TsegTotal)";
inline constexpr const char* kTqStep = "the time quantum (Tq)";
inline constexpr const char* kSpStep = "the sample point (SP)";
inline constexpr const char* kBaudrateStep = "the real baud rate";
inline constexpr const char* kCpuTooSmall = "The CPU frequency is too small to compute with.";
inline constexpr const char* kBaudTooSmall = "The baud rate is too small to compute with.";
inline constexpr const char* kBaudTooSmallForCpu =
    "The baud rate is too small to compute with at this CPU frequency.";

} // namespace detail

inline constexpr int kMaxBRP = 63;
inline constexpr double kTsegTotalMin = 7.0;
inline constexpr double kTsegTotalMax = 24.0;

// Runs the search. The visitor is told, in this order: OscillatorPeriod(ToscValue in ns),
// BitTime(TbitValue in µs), then Found(proposal) for each proposal in ascending BRP and, within
// one BRP, ascending NTseg1. Returns the number of proposals. An ArithmeticFault ends the run
// at the failing step; what the visitor was told before stays told.
template <class Visitor>
int SearchBitTimings(double CpuFreqValue, double BaudrateValue, Visitor& visitor) {
    using namespace detail;

    const double ToscValue =
        Checked(CheckedQuotient(1.0, CpuFreqValue, kToscStep, kCpuTooSmall) * 1000.0, kToscStep,
                kCpuTooSmall);
    visitor.OscillatorPeriod(ToscValue);

    const double TbitValue =
        Checked(CheckedQuotient(1.0, BaudrateValue, kTbitStep, kBaudTooSmall) * 1000000.0,
                kTbitStep, kBaudTooSmall);
    visitor.BitTime(TbitValue);

    int found = 0;
    for (std::int16_t BRP = 0; BRP <= kMaxBRP; ++BRP) {
        const std::int16_t D = Checked16((BRP + 1) * 2, kTsegStep);
        const double clockHz = Checked(CpuFreqValue * 1000000.0, kTsegStep, kBaudTooSmallForCpu);
        const double quantumRate =
            Checked(static_cast<double>(D) * BaudrateValue, kTsegStep, kBaudTooSmallForCpu);
        const double TsegTotal =
            Checked(CheckedQuotient(clockHz, quantumRate, kTsegStep, kBaudTooSmallForCpu) - 1.0,
                    kTsegStep, kBaudTooSmallForCpu);
        if (TsegTotal > kTsegTotalMax || TsegTotal < kTsegTotalMin) {
            continue;
        }

        const std::int16_t NTseg1Max = TsegTotal > 16.0 ? 16 : RoundHalfEven(TsegTotal, kTsegStep);
        for (std::int16_t NTseg1 = 2; NTseg1 <= NTseg1Max; ++NTseg1) {
            const std::int16_t NTseg2 = RoundHalfEven(
                Checked(TsegTotal - static_cast<double>(NTseg1), kTsegStep, kBaudTooSmallForCpu),
                kTsegStep);
            if (NTseg2 > 8 || NTseg2 < 2) {
                continue;
            }

            Proposal proposal;
            proposal.BRP = BRP;
            proposal.NTseg1 = NTseg1;
            proposal.NTseg2 = NTseg2;
            proposal.BTR = Checked16((NTseg2 - 1) * 4096 + (NTseg1 - 1) * 256 + BRP, "BTR");
            proposal.Tq = Checked(static_cast<double>(D) * ToscValue, kTqStep, kCpuTooSmall);
            const double quantaPerBit = Checked(TsegTotal + 1.0, kSpStep, kBaudTooSmallForCpu);
            proposal.SP = Checked(CheckedQuotient(static_cast<double>(NTseg1 + 1), quantaPerBit,
                                                  kSpStep, kBaudTooSmallForCpu) *
                                      100.0,
                                  kSpStep, kBaudTooSmallForCpu);
            // The real rate and the quanta per bit are those of this very register value, so
            // that they also match it when TsegTotal ends in one half and NTseg1 + NTseg2
            // alternates between the two neighbouring whole numbers.
            proposal.Nb = Checked16(NTseg1 + NTseg2 + 1, "Nb");
            const std::int16_t Q = Checked16(proposal.Nb * 2 * (BRP + 1), kBaudrateStep);
            proposal.BaudrateReal =
                CheckedQuotient(Checked(CpuFreqValue * 1000000.0, kBaudrateStep, kCpuTooSmall),
                                static_cast<double>(Q), kBaudrateStep, kCpuTooSmall);
            visitor.Found(proposal);
            ++found;
        }
    }
    return found;
}

// The five effects the search has on the main window, in the order it makes them.
class BitTimingSink {
public:
    virtual ~BitTimingSink() = default;
    virtual void ClearList() = 0;
    virtual void SetTosc(const std::string& caption) = 0;
    virtual void SetTbit(const std::string& caption) = 0;
    virtual void AddLine(std::string line) = 0;
    virtual void FocusCpuFreq() = 0;
};

// The search with its texts: clears the list, sets the Tosc and Tbit captions, adds one
// proposal line per proposal or the single line "Baudrate unreachable", and hands the focus to
// CpuFreq. BaudrateReal receives the real baud rate of each listed proposal in turn and is left
// alone when none is listed. An ArithmeticFault propagates; the effects made before it stay.
void Calculate_it(double CpuFreqValue, double BaudrateValue, double& BaudrateReal,
                  BitTimingSink& sink);

} // namespace vq::engine
