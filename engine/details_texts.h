// The texts that say what a register value means, for the details window and for pasting into
// firmware. Percentages of the tolerance, error and margin carry at most two decimals without
// trailing zeros ("0", "0.98", "-0.5"); sample points always two ("87.50"), as in the list.
//
//   register:   "0x7640"
//   tolerance:  "tolerates ±0.98 % clock deviation; this setting uses 0 % of it, leaving 0.98 %"
//   C:          see CDefinitionText
#pragma once

#include "engine/bit_analysis.h"

#include <cstdint>
#include <string>

namespace vq::engine {

// `value` rounded to two decimals, trailing zeros and a bare point dropped; never "-0".
std::string TrimmedDecimalText(double value);

// The register value as C writes it: "0x" and four upper-case hexadecimal digits.
std::string RegisterHexText(std::uint16_t BTR);

// The tolerance at the SJW of `details` and what the rate's error leaves of it, in words. A
// margin at or below 0 is flagged: "...; this setting uses 0.89 % of it, leaving -0.02 %: no
// margin". Throws InvalidArgument when the details are not usable.
std::string ToleranceSentence(const ProposalDetails& details);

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
