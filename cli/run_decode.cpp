/*
 * Checks a register value, decodes it and writes its fields and figures. The work has two stages:
 * CheckedRegister refuses bad input and fills in the fields, then ComputeFigures splits time
 * segment 1 and computes the rest, which may throw. DecodeRegister runs both for callers that want
 * only the result, while RunDecode runs them itself so that text output can show the fields
 * between the two.
 */
#include "cli/run_decode.h"

#include "cli/exit_status.h"
#include "cli/pair_input.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/model/btr_register.h"
#include "engine/model/timing.h"
#include "engine/search/bit_timing.h"
#include "engine/search/result_texts.h"
#include "runtime/conversions.h"

#include <vector>

namespace vq::cli {
namespace {

// Why the module cannot take `BTR`, or nothing when it can.
std::optional<std::string> InvalidBtrMessage(std::uint16_t BTR) {
    const engine::BtrFields fields = engine::DecodeBtr(BTR);
    // All reasons are gathered rather than only the first: BTR=8000 has bit 15 set and both
    // segment fields 0, which count as 1 quantum each, so it gets three. BTR=1C40 gives 13 and 2
    // quanta and passes.
    std::vector<std::string_view> reasons;
    if ((BTR & engine::kBtrReservedMask) != 0) {
        reasons.push_back("bit 15 must be 0");
    }
    if (fields.NTseg1 < engine::kVq824tLimits.tseg1_min_tq) {
        reasons.push_back("NTseg1 (bits 8-11, plus 1) must be at least 2");
    }
    if (fields.NTseg2 < engine::kVq824tLimits.tseg2_min_tq) {
        reasons.push_back("NTseg2 (bits 12-14, plus 1) must be at least 2");
    }
    if (reasons.empty()) {
        return std::nullopt;
    }
    std::string message =
        "BTR=" + engine::HexFormat(BTR, 4) + " is not a valid setting of the VQ824T CAN module: ";
    for (std::size_t index = 0; index < reasons.size(); ++index) {
        message += index == 0 ? "" : "; ";
        message += reasons[index];
    }
    return message;
}

// The register's fields before any figure is computed: a fault of a figure leaves them to show.
std::optional<DecodedRegister> CheckedRegister(const DecodeRequest& request, Output& err) {
    const std::optional<std::string> invalidMessage = InvalidBtrMessage(request.BTR);
    PairOutcome outcome;
    // The CPU frequency is read even when the register is already refused, so that one run reports
    // both faults.
    const std::optional<double> cpu =
        ReadInput(engine::kCpuFreqField, request.cpuText, request.asTyped, outcome);
    std::string complaints;
    if (invalidMessage) {
        complaints.append(*invalidMessage) += '\n';
    }
    AppendComplaints(complaints, outcome, "");
    if (!complaints.empty()) {
        err.Write(complaints);
        return std::nullopt;
    }
    // Reaching this line means there were no complaints; dereferencing `cpu` relies on ReadInput
    // leaving one in `outcome` whenever it returns nothing.
    return DecodedRegister{.BTR = request.BTR,
                           .timing = engine::codecs::DecodeVq824tBtr(request.BTR, *cpu),
                           .figures = {},
                           .wantedRateBd = request.wantedRateBd,
                           .nodeDelayNs = request.nodeDelayNs};
}

// Splits time segment 1 for the delay, the register's own SJW kept, and computes the figures.
void ComputeFigures(DecodedRegister& decoded, double t_prop_ns) {
    // The total is taken before the propagation part is replaced, so that both parts still add up
    // to it: of 13 quanta, 5 for propagation leave 8 for phase segment 1.
    const int tseg1_tq = decoded.timing.tseg1_tq();
    decoded.timing.prop_seg_tq = engine::PropagationQuanta(decoded.timing, t_prop_ns);
    decoded.timing.phase_seg1_tq = tseg1_tq - decoded.timing.prop_seg_tq;
    // The figures come last because they are computed from the timing as it is after the split.
    decoded.figures = engine::FiguresOf(decoded.timing, decoded.wantedRateBd);
}

} // namespace

std::optional<DecodedRegister> DecodeRegister(const DecodeRequest& request, Output& err) {
    std::optional<DecodedRegister> decoded = CheckedRegister(request, err);
    if (decoded) {
        ComputeFigures(*decoded, request.t_prop_ns);
    }
    return decoded;
}

std::string RegisterWarnings(const DecodedRegister& decoded) {
    const engine::BitTiming& timing = decoded.timing;
    std::string warnings;
    const std::string sjw = "warning: SJW " + IntegerText(timing.sjw_tq) + " quanta exceeds ";
    // An SJW equal to the segment is accepted. A long delay can cause this warning by itself: with
    // 13 quanta, 12 for propagation leave 1, which an SJW of 2 exceeds.
    if (timing.sjw_tq > timing.phase_seg1_tq) {
        warnings += sjw + "phase segment 1 (" + IntegerText(timing.phase_seg1_tq) + " quanta)\n";
    }
    if (timing.sjw_tq > timing.phase_seg2_tq) {
        warnings += sjw + "phase segment 2 (" + IntegerText(timing.phase_seg2_tq) + " quanta)\n";
    }
    const int fewest = engine::kListNbFewest;
    const int most = engine::kListNbMost;
    const int nb_tq = decoded.figures.nb_tq;
    // Both bounds belong to the permitted range.
    if (nb_tq < fewest || nb_tq > most) {
        warnings += "warning: Nb " + IntegerText(nb_tq) + " is outside the " + IntegerText(fewest) +
                    ".." + IntegerText(most) + " quanta per bit that the list offers\n";
    }
    return warnings;
}

int RunDecode(const DecodeRequest& request, Format format, Output& out, Output& err) {
    std::optional<DecodedRegister> decoded = CheckedRegister(request, err);
    if (!decoded) {
        return kStatusRejected;
    }
    std::string text;
    if (format == Format::Text) {
        // The fields stay written when a figure faults.
        AppendDecodedFields(text, *decoded);
        out.Write(text);
        // Emptied because the same string is written again below; the fields would otherwise
        // appear twice.
        text.clear();
    }
    // If this throws, CSV and JSON have written nothing yet, so no partial record is left behind.
    ComputeFigures(*decoded, request.t_prop_ns);
    if (format == Format::Csv) {
        AppendDecodedCsv(text, *decoded);
    } else if (format == Format::Json) {
        AppendDecodedJson(text, *decoded);
    } else {
        AppendDecodedFigures(text, *decoded);
    }
    out.Write(text);
    err.Write(RegisterWarnings(*decoded));
    return kStatusOk;
}

} // namespace vq::cli
