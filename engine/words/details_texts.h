// The texts that say what a register value means: the details window's sentences and the host
// adapter's match in words, and C for pasting into firmware. The window's sentences give every
// percentage with two decimals ("0.54 %", "87.50 %") and join each number to its unit with a
// no-break space (U+00A0), so that a wrapped line never leaves a unit alone; the C comment keeps
// at most two decimals without trailing zeros ("0", "0.98", "-0.5").
//
//   register:   "0x7640"
//   sentences:  see DetailsSentencesOf
//   C:          see CDefinitionText
#pragma once

#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/host_match.h"
#include "engine/words/number_texts.h"

#include <cstdint>
#include <string>

namespace vq::engine {

// `value` rounded to two decimals, trailing zeros and a bare point dropped; never "-0".
std::string TrimmedDecimalText(double value);

// The register value as C writes it: "0x" and four upper-case hexadecimal digits.
std::string RegisterHexText(std::uint16_t BTR);

// "1 quantum", "7 quanta".
std::string QuantaText(int count);

// "0.54 %": two decimals, a no-break space, never "-0.00".
std::string PercentText(double percent);

// What the details window says of a setting, one sentence per fact; each is there for every
// setting, so the window's rows stay the same. Shown first for 0x1C40 at 16 MHz / 500000 Bd on a
// bus of 20 m, then in the other forms a sentence takes (the spaces between numbers and units
// are no-break spaces):
struct DetailsSentences {
    // "Real rate 500000 Bd: exactly the wanted 500000 Bd."
    // "Real rate 502691 Bd: 0.54 % above the wanted 500000 Bd."
    std::string rate;
    // "Sample point 87.50 % of the bit, after 14 of 16 quanta, as the list's SP=87.50."
    // "Sample point 33.33 % of the bit, after 7 of 21 quanta; the list's SP=32.00 is taken
    //  against the wanted bit of 21.88 quanta."
    std::string sample_point;
    // "16 quanta per bit, each 125 ns."
    std::string quanta;
    // "The round trip of 200 ns needs 2 quanta of time segment 1's 13, leaving 11 for phase
    //  segment 1."
    // "The round trip of 700 ns needs 7 quanta; time segment 1 has only 2: this setting cannot
    //  serve this bus."
    // Without a delay: "No propagation delay given: the tolerance below is an upper bound for a
    // real bus."
    std::string propagation;
    // "At SJW 2 the oscillators may be ±0.49 % off; the rate is exact: a margin of 0.49 %."
    // "At SJW 1 the oscillators may be ±1.18 % off; the rate is 1.96 % off, more than the
    //  1.18 % it tolerates: no margin."
    // Unusable: "No phase segment 1 is left, so there is no SJW and no tolerance."
    std::string tolerance;
    // "Beside a standard 500000 Bd node (16 quanta, sample point 87.50 %, SJW 1) the two
    //  oscillators may together be 6,250 ppm off."
    // No room: ReferenceShortfallText for perfect oscillators, as a sentence.
    // Unusable: "Without a tolerance there is no room beside a standard 500000 Bd node either."
    std::string reference;
};

// Why a setting whose reference budget (engine/analysis/reference_node.h) leaves no room for
// oscillators of `oscillatorPpm` each will not serve a typical bus, in one clause without its
// full stop. The same words on every surface that recommends a setting:
//   "-3.85 % off: more than the 1.00 % that it and a standard 800000 Bd node can absorb
//    together, even with perfect oscillators as --ppm 0 assumes"
//   "+0.54 % off: more than the 0.43 % that it and a standard 500000 Bd node can absorb
//    together beside oscillators 1000 ppm off each as --ppm 1000 assumes"
//   "0.00 % off, and the 0.63 % that it and a standard 250000 Bd node can absorb together
//    leaves nothing for oscillators 3200 ppm off each as --ppm 3200 assumes"
// The window's form ends before " as --ppm". Throws InvalidArgument for an unusable setting.
std::string ReferenceShortfallText(const ProposalDetails& details, double oscillatorPpm,
                                   TextSurface surface);

// The sentences for `details` at its SJW.
DetailsSentences DetailsSentencesOf(const ProposalDetails& details);

// The longest bus the setting of `details` serves, at its largest SJW whatever the SJW shown,
// at the window's node delay (LongestRoundTripOf, LongestBusM); the round trip in whole ns
// rounded down, the bus to 0.1 m rounded down, the spaces before units no-break spaces:
//   "At its largest SJW this setting holds a round trip of up to 1125 ns: 82.5 m at 150 ns per
//    node."
//   Without a node delay: "At its largest SJW this setting holds a round trip of up to 1500 ns."
//   "At its largest SJW this setting holds a round trip of up to 250 ns: less than the 300 ns
//    of two nodes of 150 ns alone."
//   "Even without a bus this setting keeps no margin."
std::string LongestBusSentence(const ProposalDetails& details, double node_delay_ns);

// The host's registers as "BTR0=40 BTR1=1C" or "CNF1=00 CNF2=B5 CNF3=01"; empty for a
// controller without a register form.
std::string HostRegistersText(const HostMatch& match);

// The host's PCAN-Basic BTR0BTR1 word as "0x001C"; empty where the match has none.
std::string HostPcanBasicText(const HostMatch& match);

// The pair's room for its oscillators in words, or why there is no command:
//   "The two oscillators may together be 9,709 ppm off (the host's rate is exact, its sample
//    point 87.50 %)."
//   "A sja1000 at 7 MHz comes no nearer than 2.34 % to the VQ824T's rate: more than 1 %, so no
//    command is offered."
std::string HostBudgetSentence(const HostMatch& match);

// Paste-ready C for the register value of `details`, its SJW bits included: a comment with the
// rate, its error, the real sample point, Nb, Tq, the SJW, the tolerance at that SJW, the margin
// (flagged at or below 0) and the propagation delay those assume, then the register value, its
// low byte (bits 0-7: SJW and BRP) and its high byte (bits 8-15: the time segments). Throws
// InvalidArgument when the details are not usable:
//
//   /* VQ824T CAN bit timing at 16 MHz: 500000 Bd (0 % off 500000 Bd), sample point 50.00 %,
//      Nb 16, Tq 125 ns, SJW 2, oscillator tolerance +/-1.25 %,
//      margin 1.25 %,
//      propagation delay assumed 0 ns (an upper bound for a real bus) */
//   #define VQ824T_CAN_BTR 0x7640u
//   #define VQ824T_CAN_BTR_LOW 0x40u  /* bits 0-7: SJW and BRP */
//   #define VQ824T_CAN_BTR_HIGH 0x76u /* bits 8-15: time segments */
std::string CDefinitionText(const ProposalDetails& details);

} // namespace vq::engine
