/*
 * Works out what each setting found by the search means on a bus with a given delay, and picks one
 * of them. ListDetails runs the search through ListProposals and hands each proposal to DetailsOf,
 * which splits the bit and derives tolerance and margin. Recommended then compares those finished
 * records and returns an index into the caller's list. The optional figures exist only in usable
 * records, so usable() has to be asked before they are read.
 */
#include "engine/bit_analysis.h"

#include "runtime/errors.h"

#include <algorithm>
#include <cmath>

namespace vq::engine {
namespace {

constexpr FaultStep kTqNsStep{"the time quantum (tq)", kCpuTooSmall};
constexpr FaultStep kErrorStep{"the baud rate error", kBaudTooSmall};
constexpr FaultStep kPropStep{"the propagation segment",
                              "The propagation delay is too long to compute with."};

// Two figures that differ by no more than this are equal for the choice: rounding noise must
// never decide between settings.
constexpr double kSameWithin = 1e-9;

// ceil(t_prop / tq - 1e-9), at most the `nb` quanta of the whole bit: the small term keeps an
// exact multiple of the quantum from rounding up to one quantum more, and a delay longer than
// the bit leaves no phase segment 1 whatever its length, so it is no fault.
std::int16_t PropagationQuanta(double t_prop_ns, double tq_ns, std::int16_t nb) {
    if (t_prop_ns == 0.0) {
        return 0;
    }
    const double quanta = std::ceil(t_prop_ns / tq_ns - 1e-9);
    // The comparison is made in double before the cast, because converting a quotient beyond the
    // 16-bit range would be undefined. With quanta of 125 ns, 250 ns takes 2 and 251 ns takes 3.
    return quanta < nb ? static_cast<std::int16_t>(quanta) : nb;
}

double ToleranceFraction(std::int16_t nb, std::int16_t ps1, std::int16_t ps2, int sjw) {
    // With nb 16, ps1 13 and ps2 2, this is 2 / 412, about 0.00485. An SJW of 2 gives 2 / 320 =
    // 0.00625 below, so the phase condition decides; an SJW of 1 gives 0.003125 and decides
    // itself.
    const double phaseCondition =
        static_cast<double>(std::min(ps1, ps2)) / static_cast<double>(2 * (13 * nb - ps2));
    const double jumpCondition = static_cast<double>(sjw) / static_cast<double>(20 * nb);
    return std::min(phaseCondition, jumpCondition);
}

// -1, 0 or 1 as `a` is clearly below, within kSameWithin of, or clearly above `b`.
int CompareWithin(double a, double b) {
    if (a < b - kSameWithin) {
        return -1;
    }
    return a > b + kSameWithin ? 1 : 0;
}

// True when `candidate` is to be preferred over `best`; both usable, same margin class.
bool Better(const ProposalDetails& candidate, const ProposalDetails& best, double target) {
    // Each later key counts only when the earlier ones tie. Magnitudes are compared, so a rate too
    // fast and one equally too slow are level.
    if (const int byError = CompareWithin(std::abs(candidate.baudrate_error_percent),
                                          std::abs(best.baudrate_error_percent));
        byError != 0) {
        return byError < 0;
    }
    if (const int bySamplePoint = CompareWithin(std::abs(candidate.sp_real_percent - target),
                                                std::abs(best.sp_real_percent - target));
        bySamplePoint != 0) {
        return bySamplePoint < 0;
    }
    // A tie here yields false, which leaves the earlier entry in place.
    return CompareWithin(*candidate.tolerance_percent, *best.tolerance_percent) > 0;
}

} // namespace

ProposalDetails DetailsOf(const Proposal& proposal, const SearchInputs& inputs, double t_prop_ns) {
    // NaN compares false with 0, so the sign test alone would let it through.
    if (!std::isfinite(t_prop_ns) || t_prop_ns < 0.0) {
        throw InvalidArgument("The propagation delay must be a number of nanoseconds, 0 or more.");
    }
    ProposalDetails details;
    details.proposal = proposal;
    details.nb = Checked16(kNbStep, 1 + proposal.NTseg1 + proposal.NTseg2);
    details.tq_ns =
        Checked(kTqNsStep, 2000.0 * static_cast<double>(proposal.BRP + 1) / inputs.CpuFreqValue);
    details.baudrate_real = proposal.BaudrateReal;
    details.baudrate_error_percent =
        BaudrateErrorPercent(details.baudrate_real, inputs.BaudrateValue);
    details.sp_real_percent =
        100.0 * static_cast<double>(1 + proposal.NTseg1) / static_cast<double>(details.nb);
    details.t_prop_ns = t_prop_ns;
    details.prop_seg_tq = PropagationQuanta(t_prop_ns, details.tq_ns, details.nb);
    // Can be negative: NTseg1 13 and NTseg2 2 with a delay filling all 16 quanta give -3.
    details.ps1_tq = Checked16(kPropStep, proposal.NTseg1 - details.prop_seg_tq);
    details.ps2_tq = proposal.NTseg2;
    // Rate, sample point and split are already filled in; the four optionals stay empty, which is
    // what usable() reports.
    if (details.ps1_tq < 1) {
        return details;
    }
    // At least 1 for a listed proposal, since ps1 was just tested and the search keeps NTseg2 at 2
    // or more; BtrWithSjw would throw below 1.
    const std::int16_t sjwMax =
        std::min({static_cast<std::int16_t>(kSjwMaxTq), details.ps1_tq, details.ps2_tq});
    details.sjw_max_tq = sjwMax;
    details.btr_sjw_max = BtrWithSjw(proposal.BTR, sjwMax);
    const double tolerance =
        100.0 * ToleranceFraction(details.nb, details.ps1_tq, details.ps2_tq, sjwMax);
    details.tolerance_percent = tolerance;
    details.margin_percent = tolerance - std::abs(details.baudrate_error_percent);
    return details;
}

double BaudrateErrorPercent(double BaudrateReal, double BaudrateValue) {
    return Checked(kErrorStep, (BaudrateReal - BaudrateValue) / BaudrateValue * 100.0);
}

double TolerancePercent(const ProposalDetails& details, int sjw) {
    if (!details.usable()) {
        throw InvalidArgument("This setting leaves no phase segment 1 for this bus, so it has "
                              "no tolerance.");
    }
    // Reading the optional is valid only after the usable() test above.
    if (sjw < 1 || sjw > *details.sjw_max_tq) {
        throw InvalidArgument("The SJW must be from 1 to " + std::to_string(*details.sjw_max_tq) +
                              " quanta for this setting.");
    }
    return 100.0 * ToleranceFraction(details.nb, details.ps1_tq, details.ps2_tq, sjw);
}

std::uint16_t BtrWithSjw(std::int16_t BTR, int sjw) {
    if (sjw < 1 || sjw > kSjwMaxTq) {
        throw InvalidArgument("The SJW must be from 1 to 4 quanta.");
    }
    BtrFields fields = DecodeBtr(static_cast<std::uint16_t>(BTR));
    // The register stores one less than the width, and the old SJW bits are replaced rather than
    // added to: 0x1C00 with 2 quanta becomes 0x1C40.
    fields.SJW = static_cast<std::int16_t>(sjw - 1);
    return static_cast<std::uint16_t>(EncodeBtr(fields));
}

double RoundTripDelayNs(double busLengthM, double nodeDelayNs) {
    constexpr double kSignalDelayNsPerM = 5.0;
    return 2.0 * (busLengthM * kSignalDelayNsPerM + nodeDelayNs);
}

double DefaultSamplePointTargetPercent(double BaudrateValue) {
    // The higher limit has to be tested first. Both limits are exclusive, so 800000 Bd gets 80 %
    // and 500000 Bd gets 87.5 %.
    if (BaudrateValue > 800000.0) {
        return 75.0;
    }
    if (BaudrateValue > 500000.0) {
        return 80.0;
    }
    return 87.5;
}

std::optional<std::size_t> Recommended(std::span<const ProposalDetails> shown,
                                       double targetSamplePointPercent) {
    // Needs a pass of its own over the whole list, because one positive margin anywhere rules out
    // entries that come before it.
    const bool anyPositiveMargin = std::any_of(shown.begin(), shown.end(), [](const auto& entry) {
        return entry.usable() && *entry.margin_percent > 0.0;
    });
    std::optional<std::size_t> best;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const ProposalDetails& candidate = shown[index];
        // A margin of exactly 0 is dropped too once a positive one exists; otherwise entries with
        // no margin left still compete.
        if (!candidate.usable() || (anyPositiveMargin && *candidate.margin_percent <= 0.0)) {
            continue;
        }
        // The first entry to get this far is taken without a comparison.
        if (!best || Better(candidate, shown[*best], targetSamplePointPercent)) {
            best = index;
        }
    }
    return best;
}

std::vector<Proposal> ListProposals(const SearchInputs& inputs) {
    struct Collector {
        std::vector<Proposal>& proposals;
        // The search template calls this and BitTime on its visitor, so both must exist even
        // though only the proposals are kept.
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
    // The loop keeps the returned vector alive until it ends, so the references into it stay
    // valid.
    for (const Proposal& proposal : ListProposals(inputs)) {
        details.push_back(DetailsOf(proposal, inputs, t_prop_ns));
    }
    return details;
}

} // namespace vq::engine
