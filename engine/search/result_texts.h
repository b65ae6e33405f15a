// The texts the search puts into the main window, character by character:
//
//   Tosc caption (ns, whole):            63
//   Tbit caption (µs, three decimals):   2.000
//   a list line, one per proposal:
//   ->   BTR=7600   Baudrate real=500000   SP=50.00   Nb=16   NTseg1=7   NTseg2=8   (Tq=125 ns).
//   the only line when there is none:    Baudrate unreachable
#pragma once

#include "engine/search/bit_timing.h"

#include <array>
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

// HexFormat(value, 4), the register's text, written at `destination` without a string; returns
// the position after its four digits.
inline char* WriteHexFormat4(char* destination, std::uint16_t value) {
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    for (int index = 3; index >= 0; --index, value >>= 4) {
        destination[index] = kHexDigits[value & 0xFU];
    }
    return destination + 4;
}

std::string ToscText(double ToscValue);
std::string TbitText(double TbitValue);

// Writes list lines one at a time into one buffer that every line reuses.
class ProposalLineWriter {
public:
    // The list line of `proposal`, valid until the next call. The texts of its real baud rate
    // and time quantum come written, since they repeat over the lines of one prescaler value.
    std::string_view Write(const Proposal& proposal, std::string_view baudrateRealText,
                           std::string_view tqText);

private:
    // Every piece is checked against the room left. The longest line stays far below this:
    // its numbers are bounded by the double range (a time quantum of 1.8e308 ns has 309
    // digits), the rest is under 100 characters.
    std::array<char, 512> text_{};
};

} // namespace vq::engine
