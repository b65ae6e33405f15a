/*
 * Packs a timing in quanta into three register bytes and reads it back, reached through the
 * codec's function pointers. Encode checks the limits before it shifts anything; Decode checks the
 * mode and unused bits first, then the timing they yield, and blames one register. Only the sum of
 * the two CNF2 segments survives a read, so encoding again may change their split.
 */
#include "engine/codecs/mcp251x_cnf.h"

namespace vq::engine::codecs {
namespace {

constexpr unsigned kBtlMode = 0x80;
constexpr unsigned kCnf3Unused = 0x38;
// Positions in RegisterValues, also reported by RegisterFault. They must match the order of
// field_names and keys in the codec below.
constexpr std::size_t kCnf2 = 1;
constexpr std::size_t kCnf3 = 2;

RegisterValues Encode(const QuantaTiming& timing, const ControllerLimits& row) {
    // Must come before the shifts: an SJW of 5 would become 4 << 6 = 256, which the cast to a byte
    // turns into 0.
    RequireWithinLimits(timing, row);
    const int prop = KernelPropSegTq(timing.tseg1_tq);
    const int phase1 = KernelPhaseSeg1Tq(timing.tseg1_tq);
    // With brp 1, SJW 2, tseg1 13 split into 6 and 7, and tseg2 2, the bytes are 0x40, 0xB5 and
    // 0x01.
    return {{static_cast<std::uint8_t>((timing.sjw_tq - 1) << 6 | (timing.brp - 1)),
             static_cast<std::uint8_t>(kBtlMode | static_cast<unsigned>((phase1 - 1) << 3) |
                                       static_cast<unsigned>(prop - 1)),
             static_cast<std::uint8_t>(timing.tseg2_tq - 1)},
            3};
}

QuantaTiming Decode(const RegisterValues& registers, const ControllerLimits& row) {
    const unsigned CNF1 = registers.values[0];
    const unsigned CNF2 = registers.values[kCnf2];
    const unsigned CNF3 = registers.values[kCnf3];
    if ((CNF2 & kBtlMode) == 0) {
        throw RegisterFault(kCnf2, "CNF2",
                            "has BTLMODE 0, so phase segment 2 is not CNF3's; set bit 7.");
    }
    if ((CNF3 & kCnf3Unused) != 0) {
        throw RegisterFault(kCnf3, "CNF3",
                            "has a bit set among bits 3 to 5, which the MCP251x does not have.");
    }
    // Each segment field holds its length less 1, so tseg1 adds 1 twice: 0xB5 gives 5 + 1 + 6 + 1
    // = 13. The masks drop SAM and the upper bits of CNF3.
    const QuantaTiming timing{.brp = static_cast<int>(CNF1 & 0x3F) + 1,
                              .tseg1_tq = static_cast<int>(CNF2 & 0x07) + 1 +
                                          static_cast<int>((CNF2 >> 3) & 0x07) + 1,
                              .tseg2_tq = static_cast<int>(CNF3 & 0x07) + 1,
                              .sjw_tq = static_cast<int>((CNF1 >> 6) & 0x03) + 1};
    if (const auto breach = OutsideLimits(timing, row)) {
        // Only the time segments can leave the limits: tseg1 is CNF2's, tseg2 CNF3's.
        const bool cnf3 = breach->quantity == "tseg2";
        throw RegisterFault(cnf3 ? kCnf3 : kCnf2, cnf3 ? "CNF3" : "CNF2",
                            "gives " + std::string(breach->quantity) + " " +
                                std::to_string(breach->value) + ", outside the MCP251x's " +
                                std::to_string(breach->smallest) + " to " +
                                std::to_string(breach->largest) + ".");
    }
    return timing;
}

} // namespace

const RegisterCodec kMcp251xCnfCodec{.name = "mcp251x",
                                     .field_names = {"CNF1", "CNF2", "CNF3"},
                                     .keys = {"cnf1", "cnf2", "cnf3"},
                                     .count = 3,
                                     .hex_digits = 2,
                                     .encode = Encode,
                                     .decode = Decode};

} // namespace vq::engine::codecs
