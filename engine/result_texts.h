// The texts the search puts into the main window, character by character.
//
//   Tosc:  "63"        (ns, whole)           Tbit: "2.000"  (µs, three decimals)
//   line:  "->   BTR=7600   Baudrate real=500000   SP=50.00   Nb=16   NTseg1=7   NTseg2=8   (Tq=125
//   ns)." none:  "Baudrate unreachable"
#pragma once

#include "engine/bit_timing.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vq::engine {

inline constexpr std::string_view kUnreachableLine = "Baudrate unreachable";

// `InputValue` in upper-case hexadecimal, padded with zeros to `FormatLength` digits. A value
// with more digits than that gives the empty text: any fault inside is swallowed and the text
// built so far (nothing) is returned. HexFormat(0x7F3F, 4) is "7F3F", HexFormat(10, 4) "000A",
// HexFormat(255, 1) "".
std::string HexFormat(const std::int32_t& InputValue, const std::int16_t& FormatLength);

std::string ToscText(double ToscValue);
std::string TbitText(double TbitValue);
std::string ProposalLine(const Proposal& proposal);

// The same line with the texts of its real baud rate and time quantum already written, for
// callers that reuse them across the lines of one prescaler value.
std::string ProposalLine(const Proposal& proposal, std::string_view baudrateRealText,
                         std::string_view tqText);

} // namespace vq::engine
