// The MCP251x's configuration registers CNF1 to CNF3 as a timing in quanta and back:
//
//   CNF1 = (SJW - 1) << 6 | (brp - 1)
//   CNF2 = BTLMODE << 7 | SAM << 6 | (phase_seg1 - 1) << 3 | (prop_seg - 1)
//   CNF3 = phase_seg2 - 1                  (bits 0-2; bits 6-7, wake-up and clock-out, ignored)
//
// Time segment 1 is written in the kernel's split (engine/quanta_timing.h), with BTLMODE 1
// (phase segment 2 from CNF3) and SAM 0. Without BTLMODE the chip takes phase segment 2 from
// phase segment 1 and information processing time, not from CNF3, so such a CNF2 is refused.
#pragma once

#include "engine/quanta_timing.h"
#include "runtime/errors.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vq::engine::codecs {

struct Mcp251xCnf {
    std::uint8_t CNF1 = 0;
    std::uint8_t CNF2 = 0;
    std::uint8_t CNF3 = 0;
    friend bool operator==(const Mcp251xCnf&, const Mcp251xCnf&) = default;
};

struct DecodedMcp251xCnf {
    QuantaTiming timing;
    int prop_seg_tq = 0;   // as CNF2 holds it
    int phase_seg1_tq = 0; // as CNF2 holds it
    bool triple_sampling = false;
};

// A register value the MCP251x cannot take, with the register to blame ("CNF2").
class Mcp251xRegisterFault : public InvalidArgument {
public:
    Mcp251xRegisterFault(std::string_view register_name, const std::string& message)
        : InvalidArgument(message)
        , register_name_(register_name) {}

    std::string_view register_name() const noexcept { return register_name_; }

private:
    std::string_view register_name_;
};

// The registers of `timing`, BTLMODE 1 and SAM 0. Throws InvalidArgument when `timing` is
// outside the MCP251x's limits.
Mcp251xCnf EncodeMcp251xCnf(const QuantaTiming& timing);

// The timing the registers hold. Throws Mcp251xRegisterFault when CNF2's BTLMODE bit is 0, when
// CNF3 has a bit set among 3 to 5 (which the chip does not have), or when the timing is outside the
// MCP251x's limits (time segment 1 below 3, phase segment 2 below 2).
DecodedMcp251xCnf DecodeMcp251xCnf(Mcp251xCnf registers);

} // namespace vq::engine::codecs
