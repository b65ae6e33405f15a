// What a listed register value means on a real bus.
//
// For one proposal of the search, at the CPU frequency and wanted baud rate of the run that
// listed it and an assumed round-trip propagation delay, this gives the bit-timing value of the
// register (engine/model/timing.h) with time segment 1 split into a propagation segment and phase
// segment 1 and the SJW at its largest, and that value's figures: the real rate and its error,
// the real sample point (against the whole quanta of the register value, not the unrounded bit
// length that the list's SP= uses), the oscillator tolerance and the margin.
#pragma once

#include "engine/model/quanta_timing.h"
#include "engine/model/timing.h"
#include "engine/search/bit_timing.h"

#include <vector>

namespace vq::engine {

// The inputs of the search run that listed a proposal.
struct SearchInputs {
    double CpuFreqValue = 0;  // MHz
    double BaudrateValue = 0; // wanted baud rate, Bd
};

// One listed proposal with its meaning on a bus; the figures of a command-line record are read
// from here.
struct ProposalDetails {
    Proposal proposal;         // as listed: its BRP, NTseg1, NTseg2, BTR (SJW bits 0) and SP
    double wanted_rate_bd = 0; // the baud rate the search was asked for
    double t_prop_ns = 0;      // the round-trip propagation delay assumed
    BitTiming timing;          // split for t_prop_ns; SJW the largest, 0 when ps1 is below 1
    BitTimingFigures figures;  // of `timing` against wanted_rate_bd

    // Whether the setting can serve the bus: some phase segment 1 is left, so an SJW is set.
    bool usable() const { return timing.sjw_tq > 0; }
};

// The setting `proposal` lists, in whole numbers: its register as listed, whose SJW bits 0
// read as 1 quantum.
QuantaTiming ToQuantaTiming(const Proposal& proposal);

// The bit-timing value of `proposal` at a CPU clock of `cpu_mhz`: time segment 1 as phase
// segment 1, no SJW yet.
BitTiming BitTimingOf(const Proposal& proposal, double cpu_mhz);

// The details of `proposal` listed by a run with `inputs`, for a round-trip propagation delay of
// `t_prop_ns`. Throws InvalidArgument for a negative or non-finite delay.
ProposalDetails DetailsOf(const Proposal& proposal, const SearchInputs& inputs,
                          double t_prop_ns = 0.0);

// `details` with SJW `sjw_tq` and its figures at that SJW. Throws InvalidArgument when the
// setting is not usable or `sjw_tq` is outside 1..its largest.
ProposalDetails AtSjw(const ProposalDetails& details, int sjw_tq);

// Every proposal of the search for `inputs`, in list order.
std::vector<Proposal> ListProposals(const SearchInputs& inputs);

// The details of every proposal of the search for `inputs`, in list order.
std::vector<ProposalDetails> ListDetails(const SearchInputs& inputs, double t_prop_ns = 0.0);

} // namespace vq::engine
