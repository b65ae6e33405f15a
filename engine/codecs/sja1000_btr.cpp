/*
 * Packs a timing in quanta into two register bytes and unpacks them, reached through the codec's
 * function pointers.
 */
#include "engine/codecs/sja1000_btr.h"

namespace vq::engine::codecs {
namespace {

RegisterValues Encode(const QuantaTiming& timing, const ControllerLimits& row) {
    // Ensures that each value less 1 fits its bit field before the fields are joined.
    RequireWithinLimits(timing, row);
    // For brp 1, SJW 2, tseg1 13 and tseg2 2 this gives 0x40 and 0x1C.
    return {{static_cast<std::uint8_t>((timing.sjw_tq - 1) << 6 | (timing.brp - 1)),
             static_cast<std::uint8_t>((timing.tseg2_tq - 1) << 4 | (timing.tseg1_tq - 1))},
            2};
}

// Needs no limits and throws nothing. The masks ignore SAM, so a BTR1 of 0x9C reads the same as
// 0x1C.
QuantaTiming Decode(const RegisterValues& registers, const ControllerLimits&) {
    const unsigned BTR0 = registers.values[0];
    const unsigned BTR1 = registers.values[1];
    return {.brp = static_cast<int>(BTR0 & 0x3F) + 1,
            .tseg1_tq = static_cast<int>(BTR1 & 0x0F) + 1,
            .tseg2_tq = static_cast<int>((BTR1 >> 4) & 0x07) + 1,
            .sjw_tq = static_cast<int>((BTR0 >> 6) & 0x03) + 1};
}

} // namespace

const RegisterCodec kSja1000BtrCodec{.name = "sja1000",
                                     .field_names = {"BTR0", "BTR1"},
                                     .keys = {"btr0", "btr1"},
                                     .count = 2,
                                     .hex_digits = 2,
                                     .encode = Encode,
                                     .decode = Decode};

} // namespace vq::engine::codecs
