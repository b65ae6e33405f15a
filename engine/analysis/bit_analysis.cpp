/*
 * Turns the search's proposals into bit timings with their figures. ListDetails runs the search
 * through ListProposals and passes each proposal to DetailsOf, which converts it, splits it for
 * the propagation delay and computes the figures from the result. The SJW stays 0 on this path
 * until AtSjw makes a copy with a chosen one.
 */
#include "engine/analysis/bit_analysis.h"

namespace vq::engine {

QuantaTiming ToQuantaTiming(const Proposal& proposal) {
    return {.brp = proposal.BRP + 1,
            .tseg1_tq = proposal.NTseg1,
            .tseg2_tq = proposal.NTseg2,
            .sjw_tq = 1};
}

BitTiming BitTimingOf(const Proposal& proposal, double cpu_mhz) {
    // The SJW is chosen later.
    BitTiming timing = ToBitTiming(ToQuantaTiming(proposal), kVq824tLimits, cpu_mhz);
    // Replaces the 1 that ToQuantaTiming filled in, so that 0 marks an SJW not yet chosen.
    timing.sjw_tq = 0;
    return timing;
}

ProposalDetails DetailsOf(const Proposal& proposal, const SearchInputs& inputs, double t_prop_ns) {
    const BitTiming timing = SplitForDelay(BitTimingOf(proposal, inputs.CpuFreqValue), t_prop_ns);
    // Built in place: the value and its figures are not copied again.
    return {.proposal = proposal,
            .wanted_rate_bd = inputs.BaudrateValue,
            .t_prop_ns = t_prop_ns,
            .timing = timing,
            .figures = FiguresOf(timing, inputs.BaudrateValue)};
}

ProposalDetails AtSjw(const ProposalDetails& details, int sjw_tq) {
    ProposalDetails atSjw = details;
    atSjw.timing = WithSjw(details.timing, sjw_tq);
    // The copied figures belong to the old SJW, so they are computed anew from the changed timing.
    atSjw.figures = FiguresOf(atSjw.timing, details.wanted_rate_bd);
    return atSjw;
}

std::vector<Proposal> ListProposals(const SearchInputs& inputs) {
    // Receives the search's reports and keeps only the proposals, in the order found; the other
    // two calls are accepted and ignored.
    struct Collector {
        std::vector<Proposal>& proposals;
        void OscillatorPeriod(double) {}
        void BitTime(double) {}
        void Found(const Proposal& proposal) { proposals.push_back(proposal); }
    };
    std::vector<Proposal> proposals;
    Collector collector{proposals};
    SearchBitTimings(inputs.CpuFreqValue, inputs.BaudrateValue, collector);
    return proposals;
}

std::vector<ProposalDetails> ListDetails(const SearchInputs& inputs, double t_prop_ns) {
    std::vector<ProposalDetails> details;
    for (const Proposal& proposal : ListProposals(inputs)) {
        details.push_back(DetailsOf(proposal, inputs, t_prop_ns));
    }
    return details;
}

} // namespace vq::engine
