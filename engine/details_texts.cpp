/*
 * Words a setting's figures in two ways: a sentence on its clock tolerance, and a C comment with
 * defines to paste into firmware. Both start at UsableFigures, which throws before an optional
 * figure is dereferenced. The margin is tested unrounded but printed with two decimals, so -0.001
 * prints as 0 and is still flagged, while 0.004 prints as 0 without a flag.
 */
#include "engine/details_texts.h"

#include "engine/codecs/vq824t_btr.h"
#include "engine/result_texts.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <cmath>

namespace vq::engine {

std::string TrimmedDecimalText(double value) {
    std::string text = FixedDecimalText(value, 2);
    // The point ends this loop, so zeros of the whole part survive: "100.00" shrinks to "100." and
    // then to "100", and "1.50" to "1.5".
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    // A small negative such as -0.001 rounds to "-0.00", which the trimming above has cut to "-0".
    return text == "-0" ? "0" : text;
}

std::string RegisterHexText(std::uint16_t BTR) {
    return "0x" + HexFormat(BTR, 4);
}

namespace {

// The figures of a usable setting, whose tolerance and margin are present.
const BitTimingFigures& UsableFigures(const ProposalDetails& details) {
    if (!details.usable()) {
        throw InvalidArgument("This setting leaves no phase segment 1 for this bus, so it has "
                              "no tolerance.");
    }
    return details.figures;
}

} // namespace

std::string ToleranceSentence(const ProposalDetails& details) {
    const BitTimingFigures& figures = UsableFigures(details);
    const double margin = *figures.margin_percent;
    std::string sentence = "tolerates \u00B1" + TrimmedDecimalText(*figures.tolerance_percent) +
                           " % clock deviation; this setting uses " +
                           TrimmedDecimalText(std::abs(*figures.rate_error_percent)) +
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
    // Only an exact 0 counts as no delay given; a tiny delay is printed as a number.
    if (t_prop_ns == 0.0) {
        return "propagation delay assumed 0 ns (an upper bound for a real bus)";
    }
    return "propagation delay assumed " + ShortDecimalText(t_prop_ns) + " ns";
}

} // namespace

std::string CDefinitionText(const ProposalDetails& details) {
    // Taken before the register is encoded, so an unusable setting is reported as such and not as
    // a field outside its bits.
    const BitTimingFigures& figures = UsableFigures(details);
    const std::uint16_t BTR = codecs::EncodeVq824tBtr(details.timing);
    return "/* VQ824T CAN bit timing at " + ShortDecimalText(details.timing.clock_mhz) +
           " MHz: " + FixedDecimalText(figures.rate_bd, 0) + " Bd (" +
           TrimmedDecimalText(*figures.rate_error_percent) + " % off " +
           ShortDecimalText(details.wanted_rate_bd) + " Bd), sample point " +
           FixedDecimalText(figures.sample_point_percent, 2) + " %,\n   Nb " +
           std::to_string(figures.nb_tq) + ", Tq " + TrimmedDecimalText(figures.tq_ns) +
           " ns, SJW " + std::to_string(details.timing.sjw_tq) + ", oscillator tolerance +/-" +
           TrimmedDecimalText(*figures.tolerance_percent) + " %,\n   " +
           MarginText(*figures.margin_percent) + ",\n   " + AssumedDelayText(details.t_prop_ns) +
           " */\n" + "#define VQ824T_CAN_BTR " + RegisterHexText(BTR) + "u\n" +
           "#define VQ824T_CAN_BTR_LOW 0x" + HexFormat(BTR & 0xFF, 2) +
           "u  /* bits 0-7: SJW and BRP */\n" + "#define VQ824T_CAN_BTR_HIGH 0x" +
           HexFormat(BTR >> 8, 2) + "u /* bits 8-15: time segments */\n";
}

} // namespace vq::engine
