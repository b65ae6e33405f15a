// What a listed register value means on a real bus, and which of a list to take.
//
// For one proposal of the search, at the CPU frequency and wanted baud rate of the run that
// listed it and an assumed round-trip propagation delay, this works out the real sample point
// (against the whole quanta of the register value, not the unrounded bit length that the list's
// SP= uses), how time segment 1 splits into a propagation segment and phase segment 1, the
// largest synchronisation jump width, the oscillator tolerance at that width, and the margin
// that the real rate's error leaves of it. The tolerance conditions are those of the ISO 11898-1
// bit timing requirements; the default target sample point follows the CiA recommendation with
// the rates at which the Linux kernel moves its own default.
//
// Every quotient is taken in double after converting the 16-bit fields, in the order the
// formulas below are written; a step that leaves the range of its type raises ArithmeticFault.
#pragma once

#include "engine/bit_timing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vq::engine {

// The inputs of the search run that listed a proposal.
struct SearchInputs {
    double CpuFreqValue = 0;  // MHz
    double BaudrateValue = 0; // wanted baud rate, Bd
};

inline constexpr int kSjwMaxTq = 4; // the register's two SJW bits hold 1..4 quanta

// One proposal with its meaning on a bus; the fields of a command-line record carry these names.
struct ProposalDetails {
    Proposal proposal;                 // as listed: BRP, NTseg1, NTseg2, BTR, BaudrateReal
    std::int16_t nb = 0;               // quanta per bit: 1 + NTseg1 + NTseg2
    double tq_ns = 0;                  // 2000 * (BRP + 1) / CPU_MHz
    double baudrate_real = 0;          // Bd, the proposal's BaudrateReal
    double baudrate_error_percent = 0; // (baudrate_real - wanted) / wanted * 100
    double sp_real_percent = 0;        // 100 * (1 + NTseg1) / nb
    double t_prop_ns = 0;              // the round-trip propagation delay assumed
    std::int16_t prop_seg_tq = 0;      // ceil(t_prop / tq_ns - 1e-9), at most nb; 0 without a delay
    std::int16_t ps1_tq = 0;           // NTseg1 - prop_seg_tq; below 1 the bus cannot be served
    std::int16_t ps2_tq = 0;           // NTseg2
    // Present only when ps1_tq >= 1.
    std::optional<std::int16_t> sjw_max_tq;   // min(4, ps1, ps2)
    std::optional<std::uint16_t> btr_sjw_max; // the register with SJW = sjw_max_tq
    std::optional<double> tolerance_percent;  // oscillator tolerance at sjw_max_tq
    std::optional<double> margin_percent;     // tolerance_percent - |baudrate_error_percent|

    bool usable() const { return sjw_max_tq.has_value(); }
};

// The details of `proposal` listed by a run with `inputs`, for a round-trip propagation delay of
// `t_prop_ns` (bus there and back plus transceiver and controller delays). Throws
// InvalidArgument for a negative or non-finite delay.
ProposalDetails DetailsOf(const Proposal& proposal, const SearchInputs& inputs,
                          double t_prop_ns = 0.0);

// How far the real rate is off the wanted one, in percent: (real - wanted) / wanted * 100.
double BaudrateErrorPercent(double BaudrateReal, double BaudrateValue);

// The oscillator tolerance in percent at SJW `sjw` (1..sjw_max_tq):
// 100 * min( min(ps1, ps2) / (2 * (13 * nb - ps2)), sjw / (20 * nb) ).
// Throws InvalidArgument when the details are not usable or `sjw` is outside that range.
double TolerancePercent(const ProposalDetails& details, int sjw);

// The register value `BTR` with its SJW bits (6-7) set for `sjw` quanta (1..4).
std::uint16_t BtrWithSjw(std::int16_t BTR, int sjw);

// The round-trip propagation delay of a bus of `busLengthM` metres whose nodes each add
// `nodeDelayNs` (transceiver and controller): 2 * (length * 5 ns/m + node delay).
double RoundTripDelayNs(double busLengthM, double nodeDelayNs);

// The sample point aimed at when the user gives none: 75 % above 800000 Bd, 80 % above
// 500000 Bd, 87.5 % otherwise.
double DefaultSamplePointTargetPercent(double BaudrateValue);

// The one setting to take among `shown` (in list order, after any filter), or none when no
// entry is usable. Among the usable entries, those with a positive margin if any; of them the
// smallest |error|, then the smallest |sp_real - target|, then the largest tolerance (each
// compared within 1e-9, so that rounding noise never decides), then the first in list order.
std::optional<std::size_t> Recommended(std::span<const ProposalDetails> shown,
                                       double targetSamplePointPercent);

// Every proposal of the search for `inputs`, in list order.
std::vector<Proposal> ListProposals(const SearchInputs& inputs);

// The details of every proposal of the search for `inputs`, in list order.
std::vector<ProposalDetails> ListDetails(const SearchInputs& inputs, double t_prop_ns = 0.0);

} // namespace vq::engine
