/*
 * Words the details of one proposal for people, and its register value for C source.
 * DetailsSentencesOf gathers six window sentences, each of which copes by itself with a setting
 * that has no phase segment 1 left. ReferenceShortfallText and CDefinitionText need a tolerance
 * and refuse such a setting through UsableFigures. The Host functions work from a HostMatch
 * instead and report the first obstacle they meet. Window texts join number and unit with a
 * no-break space, while C source and command-line texts use plain spaces.
 */
#include "engine/words/details_texts.h"

#include "engine/analysis/longest_bus.h"
#include "engine/analysis/reference_node.h"

#include "engine/codecs/vq824t_btr.h"
#include "engine/model/ratio.h"
#include "engine/search/result_texts.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <algorithm>
#include <cmath>

namespace vq::engine {

std::string TrimmedDecimalText(double value) {
    // Rounding to two decimals comes first and stripping second: 62.5 becomes "62.50" and then
    // "62.5", and 1.996 becomes "2.00" and then "2".
    return WithoutTrailingZeros(FixedDecimalText(value, 2));
}

std::string RegisterHexText(std::uint16_t BTR) {
    // Sixteen bits never need more than four digits, so HexFormat's empty result for too long a
    // value cannot occur here.
    return "0x" + HexFormat(BTR, 4);
}

namespace {

// The figures of a usable setting, whose tolerance and margin are present.
const BitTimingFigures& UsableFigures(const ProposalDetails& details) {
    // Callers dereference the optional tolerance and margin right after this call, so the test
    // must come first. The result refers into `details`, which has to outlive it.
    if (!details.usable()) {
        throw InvalidArgument("This setting leaves no phase segment 1 for this bus, so it has "
                              "no tolerance.");
    }
    return details.figures;
}

} // namespace

namespace {

// The no-break space keeps a number and its unit on one line when a window wraps the sentence.
constexpr const char* kNbsp = "\u00A0";

std::string RateSentence(const ProposalDetails& details) {
    const BitTimingFigures& figures = details.figures;
    const std::string wanted = ShortDecimalText(details.wanted_rate_bd) + kNbsp + "Bd";
    std::string sentence = "Real rate " + FixedDecimalText(figures.rate_bd, 0) + kNbsp + "Bd: ";
    // Read without a test, so the error must be present even for a setting that is not usable.
    const double error = *figures.rate_error_percent;
    // Only an error of exactly zero counts as exact; one of 0.004 is written as "0.00 % above".
    // The direction is told in words, so the number itself goes without a sign.
    if (error == 0.0) {
        return sentence + "exactly the wanted " + wanted + ".";
    }
    return sentence + PercentText(std::abs(error)) + (error > 0 ? " above" : " below") +
           " the wanted " + wanted + ".";
}

// The list's SP= divides by the bit length the wanted rate asks for in quanta, before it is
// rounded to whole quanta; the real sample point divides by the whole quanta of the register.
std::string SamplePointSentence(const ProposalDetails& details) {
    const BitTimingFigures& figures = details.figures;
    const std::string real = FixedDecimalText(figures.sample_point_percent, 2);
    const std::string listed = FixedDecimalText(details.proposal.SP, 2);
    // The 1 is the synchronisation quantum that opens every CAN bit. With a time segment 1 of 7
    // quanta and 16 quanta per bit, the sample is taken after 8 of 16, at 50.00 %.
    std::string sentence = "Sample point " + real + kNbsp + "% of the bit, after " +
                           std::to_string(1 + details.timing.tseg1_tq()) + " of " +
                           QuantaText(figures.nb_tq);
    // The rounded texts are compared, not the numbers, so a difference too small to show in two
    // decimals gets no explanation.
    if (real == listed) {
        return sentence + ", as the list's SP=" + listed + ".";
    }
    // The wanted bit in ns divided by the quantum in ns: at 300000 Bd and 125 ns this is 3333.33 /
    // 125 = 26.67 quanta, which a register can only hold as a whole number.
    const double wantedBitQuanta = 1e9 / details.wanted_rate_bd / details.proposal.Tq;
    return sentence + "; the list's SP=" + listed + " is taken against the wanted bit of " +
           FixedDecimalText(wantedBitQuanta, 2) + " quanta.";
}

std::string PropagationSentence(const ProposalDetails& details) {
    const BitTiming& timing = details.timing;
    // Zero stands for "no delay given". A real delay would take quanta away from phase segment 1,
    // hence the upper bound.
    if (details.t_prop_ns == 0.0) {
        return "No propagation delay given: the tolerance below is an upper bound for a real "
               "bus.";
    }
    const int tseg1 = timing.tseg1_tq();
    const std::string roundTrip =
        "The round trip of " + ShortDecimalText(details.t_prop_ns) + kNbsp + "ns";
    // The tests go from the longest delay to the shortest, and the order matters because a delay
    // that fills the whole bit also exceeds time segment 1. With 16 quanta per bit and a time
    // segment 1 of 7, 16 or more end here, 8 to 15 at the next test, exactly 7 at the one after,
    // and 6 leave one quantum for phase segment 1.
    if (timing.prop_seg_tq >= details.figures.nb_tq) {
        return roundTrip + " is longer than the whole bit of " + QuantaText(details.figures.nb_tq) +
               ": this setting cannot serve this bus.";
    }
    if (timing.prop_seg_tq > tseg1) {
        return roundTrip + " needs " + QuantaText(timing.prop_seg_tq) +
               "; time segment 1 has only " + std::to_string(tseg1) +
               ": this setting cannot serve this bus.";
    }
    if (timing.prop_seg_tq == tseg1) {
        return roundTrip + " needs " + QuantaText(timing.prop_seg_tq) +
               ", all of time segment 1, leaving none for phase segment 1: this setting cannot "
               "serve this bus.";
    }
    return roundTrip + " needs " + QuantaText(timing.prop_seg_tq) + " of time segment 1's " +
           std::to_string(tseg1) + ", leaving " + std::to_string(timing.phase_seg1_tq) +
           " for phase segment 1.";
}

std::string ToleranceSentence(const ProposalDetails& details) {
    // Must come before the optionals below are dereferenced, as tolerance and margin are present
    // only for a usable setting.
    if (!details.usable()) {
        return "No phase segment 1 is left, so there is no SJW and no tolerance.";
    }
    const BitTimingFigures& figures = details.figures;
    const double tolerance = *figures.tolerance_percent;
    const double error = std::abs(*figures.rate_error_percent);
    const double margin = *figures.margin_percent;
    std::string sentence = "At SJW " + std::to_string(details.timing.sjw_tq) +
                           " the oscillators may be \u00B1" + PercentText(tolerance) + " off; ";
    // With an exact rate there is no error to set against the tolerance, so the sentence goes
    // straight to the margin.
    if (error == 0.0) {
        return sentence + "the rate is exact: a margin of " + PercentText(margin) + ".";
    }
    sentence += "the rate is " + PercentText(error) + " off";
    if (margin > 0.0) {
        return sentence + ", leaving a margin of " + PercentText(margin) + ".";
    }
    // No margin has two causes: a negative one means the error exceeds the tolerance, and zero
    // means it equals it.
    return sentence + (margin < 0.0 ? ", more than the " : ", as much as the ") +
           PercentText(tolerance) + " it tolerates: no margin.";
}

std::string ReferenceSentence(const ProposalDetails& details) {
    const std::string standard =
        "a standard " + ShortDecimalText(details.wanted_rate_bd) + kNbsp + "Bd node";
    if (!details.usable()) {
        return "Without a tolerance there is no room beside " + standard + " either.";
    }
    // Dereferenced without a test, relying on the usable() check above to guarantee a budget.
    const double budget = *ReferenceBudgetPpm(details.figures, details.wanted_rate_bd);
    if (budget <= 0.0) {
        // Zero ppm asks for the shortfall with perfect oscillators, since the rate error alone has
        // used up the budget. The returned text has no full stop, so one is added here.
        return ReferenceShortfallText(details, 0.0, TextSurface::Window) + ".";
    }
    const ReferenceNode node = ReferenceNodeAt(details.wanted_rate_bd);
    // The budget covers both oscillators together and not each of them, as the wording has to make
    // plain.
    return "Beside " + standard + " (" + QuantaText(node.nb_tq) + ", sample point " +
           PercentText(SamplePointPercentOf<double>(node.tseg1_tq, node.nb_tq)) + ", SJW " +
           std::to_string(node.sjw_tq) + ") the two oscillators may together be " +
           PpmText(FixedDecimalText(budget, 0), TextSurface::Window) + " off.";
}

} // namespace

std::string ReferenceShortfallText(const ProposalDetails& details, double oscillatorPpm,
                                   TextSurface surface) {
    // Throws InvalidArgument for a setting without phase segment 1, so callers that may hold one
    // must test usable() first, as ReferenceSentence does.
    const BitTimingFigures& figures = UsableFigures(details);
    const std::string space = surface == TextSurface::Window ? kNbsp : " ";
    const double error = *figures.rate_error_percent;
    // Only the plus needs adding, because a negative number brings its own minus: "+0.16" and
    // "-0.16".
    std::string errorText = error > 0.0 ? "+" : "";
    // append returns errorText itself, so the whole chain, including the final +=, extends that
    // one string.
    errorText.append(FixedDecimalText(error, 2)).append(space) += "% off";
    const std::string standard =
        "a standard " + ShortDecimalText(details.wanted_rate_bd) + space + "Bd node";
    const std::string ppm = ShortDecimalText(oscillatorPpm);
    // Only the command line has the --ppm option, so a window text must not mention it.
    const std::string assumed =
        surface == TextSurface::CommandLine ? " as --ppm " + ppm + " assumes" : "";
    // The less tolerant of the two nodes sets the limit, and it is doubled because two nodes share
    // the difference: tolerances of 0.49 % and 0.60 % give 0.98 %.
    const double sharedPercent = 2.0 * std::min(*figures.tolerance_percent,
                                                ReferenceTolerancePercent(details.wanted_rate_bd));
    // 10000 ppm are 1 %, and both oscillators may be off by the full amount. At 100 ppm each, 0.02
    // % goes, and 0.98 % becomes 0.96 %.
    const double absorbedPercent = sharedPercent - 2.0 * oscillatorPpm / 1e4;
    // The oscillators alone take everything: at 5000 ppm each they need 1.00 % of the 0.98 %. A
    // figure of zero or less would make no sense in the sentence below.
    if (absorbedPercent <= 0.0) {
        return errorText + ", and the " + FixedDecimalText(sharedPercent, 2) + space +
               "% that it and " + standard +
               " can absorb together leaves nothing for oscillators " + ppm + space +
               "ppm off each" + assumed;
    }
    const std::string oscillators = oscillatorPpm == 0.0
                                        ? ", even with perfect oscillators"
                                        : " beside oscillators " + ppm + space + "ppm off each";
    // The rate error is not compared with this figure here; the caller must already know that it
    // is exceeded.
    return errorText + ": more than the " + FixedDecimalText(absorbedPercent, 2) + space +
           "% that it and " + standard + " can absorb together" + oscillators + assumed;
}

std::string PercentText(double percent) {
    // Carries the no-break space, so it suits window sentences; the texts for C source write their
    // own " %".
    return FixedDecimalText(percent, 2) + kNbsp + "%";
}

DetailsSentences DetailsSentencesOf(const ProposalDetails& details) {
    // Designated initialisers must keep the order in which DetailsSentences declares its members.
    // None of these calls throws for lack of a tolerance, since each sentence tests usable()
    // before it needs one.
    return {.rate = RateSentence(details),
            .sample_point = SamplePointSentence(details),
            .quanta = QuantaText(details.figures.nb_tq) + " per bit, each " +
                      TrimmedDecimalText(details.figures.tq_ns) + kNbsp + "ns.",
            .propagation = PropagationSentence(details),
            .tolerance = ToleranceSentence(details),
            .reference = ReferenceSentence(details)};
}

std::string LongestBusSentence(const ProposalDetails& details, double node_delay_ns) {
    // The largest possible SJW is used here, not the one in details.timing, so the result can be
    // longer than the tolerance sentence suggests.
    const std::optional<LongestRoundTrip> longest =
        LongestRoundTripOf(details.timing, details.figures, SjwAtSplit::Largest);
    if (!longest) {
        return "Even without a bus this setting keeps no margin.";
    }
    // Rounded down, as the bus is: a round trip of the figure shown fits. The small term keeps an
    // exact whole number from falling to the one below.
    const std::string roundTrip = "At its largest SJW this setting holds a round trip of up to " +
                                  FixedDecimalText(std::floor(longest->round_trip_ns + 1e-6), 0) +
                                  kNbsp + "ns";
    // Zero stands for "no node delay given"; the round trip is then not turned into metres.
    if (node_delay_ns == 0.0) {
        return roundTrip + ".";
    }
    const std::string nodeDelay = ShortDecimalText(node_delay_ns) + kNbsp + "ns";
    const std::optional<double> busM = LongestBusM(details.timing, *longest, node_delay_ns);
    // A round trip passes through both nodes, so their delays count twice: two nodes of 150 ns
    // take 300 ns before any cable is added.
    if (!busM) {
        return roundTrip + ": less than the " + ShortDecimalText(2.0 * node_delay_ns) + kNbsp +
               "ns of two nodes of " + nodeDelay + " alone.";
    }
    return roundTrip + ": " + FixedDecimalText(*busM, 1) + kNbsp + "m at " + nodeDelay +
           " per node.";
}

std::string HostRegistersText(const HostMatch& match) {
    // An empty text tells the caller that there are no registers to show; match.host is
    // dereferenced only when there are.
    return match.registers ? codecs::RegistersText(*match.host->codec, *match.registers) : "";
}

std::string HostPcanBasicText(const HostMatch& match) {
    // Empty when the match has no such value, otherwise four digits behind "0x".
    return match.pcan_basic_btr0btr1 ? "0x" + HexFormat(*match.pcan_basic_btr0btr1, 4) : "";
}

std::string HostBudgetSentence(const HostMatch& match) {
    const std::string clock = ShortDecimalText(ClockMhzOf(match.host_clock_hz)) + kNbsp + "MHz";
    // From ppm to a fraction, without its sign: 5000 ppm become 0.005, which is written below as
    // 0.50 %. Ratio keeps this exact, and a difference equal to the limit still passes.
    const Ratio difference = Abs(match.rate_difference_ppm) / Ratio(1000000);
    if (difference > kHostRateDifferenceMax) {
        return "A " + std::string(match.host->name) + " at " + clock + " comes no nearer than " +
               DecimalText(difference * Ratio(100), 2) + kNbsp +
               "% to the VQ824T's rate: more than " +
               std::to_string(kHostRateDifferenceMaxPercent) + kNbsp +
               "%, so no command is offered.";
    }
    // Tested only after the rate, so a host that is too far off gets that reason even when its
    // command would fail here as well.
    if (!match.ip_link) {
        return "At " + clock +
               " the time quantum in whole nanoseconds does not give the prescaler back, so no "
               "command is offered.";
    }
    const std::string rate =
        match.rate_difference_ppm == Ratio(0)
            ? "the host's rate is exact"
            : "the host's rate is " +
                  PpmText(DecimalText(Abs(match.rate_difference_ppm), 0), TextSurface::Window) +
                  (match.rate_difference_ppm > Ratio(0) ? " above" : " below");
    const std::string samplePoint =
        "its sample point " + DecimalText(match.sample_point_percent, 2) + kNbsp + "%";
    // Has to precede the dereference below. No budget at all means a missing phase segment 1,
    // which is a different message from a budget that is used up.
    if (!match.oscillator_budget_ppm) {
        return "This propagation delay leaves no phase segment 1 on one of the two: they cannot "
               "share this bus (" +
               rate + ", " + samplePoint + ").";
    }
    const Ratio budget = *match.oscillator_budget_ppm;
    // A budget of exactly zero counts as used up, because no real oscillator is perfect.
    if (budget <= Ratio(0)) {
        return "The rate difference alone uses up what the two tolerate: no room for the "
               "oscillators (" +
               rate + ", " + samplePoint + ").";
    }
    return "The two oscillators may together be " +
           PpmText(DecimalText(budget, 0), TextSurface::Window) + " off (" + rate + ", " +
           samplePoint + ").";
}

namespace {

// "margin 1.25 %", or with a warning when the rate's error uses up the tolerance.
std::string MarginText(double margin) {
    // A plain space, unlike PercentText, because this text ends up in C source.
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

std::string CDefinitionText(const ProposalDetails& details) {
    // Throws for an unusable setting before any text is built, so the tolerance and margin below
    // can be dereferenced.
    const BitTimingFigures& figures = UsableFigures(details);
    const std::uint16_t BTR = codecs::EncodeVq824tBtr(details.timing);
    // The figures go into a C comment above three macros: the whole register, then its low and
    // high byte. For 0x7600 the bytes are 0x00 and 0x76; padding to two digits keeps the zero byte
    // from shrinking to "0x0". The suffix u makes the constants unsigned.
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

std::string QuantaText(int count) {
    // Only a count of 1 takes the singular, so zero reads "0 quanta".
    return std::to_string(count) + (count == 1 ? " quantum" : " quanta");
}

} // namespace vq::engine
