/*
 * Packs a timing into CNF1 to CNF3 and unpacks it again, with the controller table's "mcp251x" row
 * as the limits both ways. Encoding checks the timing before any shift; decoding checks the mode
 * and absent bits first, then the limits of the resulting timing, and names the register at fault.
 */
#include "engine/codecs/mcp251x_cnf.h"

#include "engine/controller_table.h"

namespace vq::engine::codecs {
namespace {

constexpr std::uint8_t kBtlMode = 0x80;
constexpr std::uint8_t kSam = 0x40;
constexpr std::uint8_t kCnf3Unused = 0x38;

const ControllerLimits& Mcp251x() {
    return *FindController("mcp251x");
}

} // namespace

Mcp251xCnf EncodeMcp251xCnf(const QuantaTiming& timing) {
    // Keeps each value inside its field: SJW 1 to 4 and prescaler 1 to 64 become 0 to 3 and 0 to
    // 63. SJW 2 with prescaler 4 gives CNF1 0x43.
    RequireWithinLimits(timing, Mcp251x());
    const int prop = KernelPropSegTq(timing.tseg1_tq);
    const int phase1 = KernelPhaseSeg1Tq(timing.tseg1_tq);
    return {.CNF1 = static_cast<std::uint8_t>((timing.sjw_tq - 1) << 6 | (timing.brp - 1)),
            .CNF2 = static_cast<std::uint8_t>(kBtlMode | (phase1 - 1) << 3 | (prop - 1)),
            .CNF3 = static_cast<std::uint8_t>(timing.tseg2_tq - 1)};
}

DecodedMcp251xCnf DecodeMcp251xCnf(Mcp251xCnf registers) {
    if ((registers.CNF2 & kBtlMode) == 0) {
        throw Mcp251xRegisterFault(
            "CNF2", "CNF2 has BTLMODE 0, so phase segment 2 is not CNF3's; set bit 7.");
    }
    if ((registers.CNF3 & kCnf3Unused) != 0) {
        throw Mcp251xRegisterFault(
            "CNF3", "CNF3 has a bit set among bits 3 to 5, which the MCP251x does not "
                    "have.");
    }
    DecodedMcp251xCnf decoded;
    decoded.prop_seg_tq = (registers.CNF2 & 0x07) + 1;
    decoded.phase_seg1_tq = ((registers.CNF2 >> 3) & 0x07) + 1;
    decoded.triple_sampling = (registers.CNF2 & kSam) != 0;
    decoded.timing = {.brp = (registers.CNF1 & 0x3F) + 1,
                      .tseg1_tq = decoded.prop_seg_tq + decoded.phase_seg1_tq,
                      .tseg2_tq = (registers.CNF3 & 0x07) + 1,
                      .sjw_tq = (registers.CNF1 >> 6) + 1};
    // The fields reach below the limits: CNF2 0x80 decodes to 1 + 1 = 2 quanta for time segment 1,
    // where 3 is the smallest.
    if (const auto breach = OutsideLimits(decoded.timing, Mcp251x())) {
        // Only the time segments can leave the limits: tseg1 is CNF2's, tseg2 CNF3's.
        const std::string_view register_name = breach->quantity == "tseg2" ? "CNF3" : "CNF2";
        // The exception stores only a view of the register name, so the name must be a string
        // literal or otherwise outlive it.
        throw Mcp251xRegisterFault(
            register_name, std::string(register_name) + " gives " + std::string(breach->quantity) +
                               " " + std::to_string(breach->value) + ", outside the MCP251x's " +
                               std::to_string(breach->smallest) + " to " +
                               std::to_string(breach->largest) + ".");
    }
    return decoded;
}

} // namespace vq::engine::codecs
