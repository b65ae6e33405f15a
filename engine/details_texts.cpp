#include "engine/details_texts.h"

#include "engine/result_texts.h"
#include "runtime/conversions.h"

#include <cmath>

namespace vq::engine {

std::string TrimmedDecimalText(double value) {
    std::string text = FixedDecimalText(value, 2);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string RegisterHexText(std::uint16_t BTR) {
    return "0x" + HexFormat(BTR, 4);
}

std::string ToleranceSentence(const ProposalDetails& details, int sjw) {
    const double tolerance = TolerancePercent(details, sjw);
    const double used = std::abs(details.baudrate_error_percent);
    const double margin = tolerance - used;
    std::string sentence = "tolerates \u00B1" + TrimmedDecimalText(tolerance) +
                           " % clock deviation; this setting uses " + TrimmedDecimalText(used) +
                           " % of it, leaving " + TrimmedDecimalText(margin) + " %";
    if (margin <= 0.0) {
        sentence += ": no margin";
    }
    return sentence;
}

namespace {

// "margin 1.25 %", or with a warning when the rate's error uses up the tolerance.
std::string MarginText(double margin) {
    std::string text = "margin " + TrimmedDecimalText(margin) + " %";
    if (margin <= 0.0) {
        text += " (NO MARGIN: the rate's error uses up the tolerance)";
    }
    return text;
}

// The tolerance rests on the delay assumed; none overstates it for any real bus.
std::string AssumedDelayText(double t_prop_ns) {
    if (t_prop_ns == 0.0) {
        return "propagation delay assumed 0 ns (an upper bound for a real bus)";
    }
    return "propagation delay assumed " + ShortDecimalText(t_prop_ns) + " ns";
}

} // namespace

std::string CDefinitionText(const ProposalDetails& details, const SearchInputs& inputs, int sjw) {
    const double tolerance = TolerancePercent(details, sjw);
    const std::uint16_t BTR = BtrWithSjw(details.proposal.BTR, sjw);
    const std::string sjwText = std::to_string(sjw);
    return "/* VQ824T CAN bit timing at " + ShortDecimalText(inputs.CpuFreqValue) +
           " MHz: " + FixedDecimalText(details.baudrate_real, 0) + " Bd (" +
           TrimmedDecimalText(details.baudrate_error_percent) + " % off " +
           ShortDecimalText(inputs.BaudrateValue) + " Bd), sample point " +
           FixedDecimalText(details.sp_real_percent, 2) + " %,\n   Nb " +
           std::to_string(details.nb) + ", Tq " + TrimmedDecimalText(details.tq_ns) + " ns, SJW " +
           sjwText + ", oscillator tolerance +/-" + TrimmedDecimalText(tolerance) + " %,\n   " +
           MarginText(tolerance - std::abs(details.baudrate_error_percent)) + ",\n   " +
           AssumedDelayText(details.t_prop_ns) + " */\n" + "#define VQ824T_CAN_BTR " +
           RegisterHexText(BTR) + "u\n" + "#define VQ824T_CAN_BTR_LOW 0x" +
           HexFormat(BTR & 0xFF, 2) + "u  /* bits 0-7: SJW and BRP */\n" +
           "#define VQ824T_CAN_BTR_HIGH 0x" + HexFormat(BTR >> 8, 2) +
           "u /* bits 8-15: time segments */\n";
}

} // namespace vq::engine
