/*
 * Packs a timing into BTR0 and BTR1 after a check against the "sja1000" row, and unpacks any byte
 * pair without one.
 */
#include "engine/codecs/sja1000_btr.h"

#include "engine/controller_table.h"

namespace vq::engine::codecs {
namespace {

const ControllerLimits& Sja1000() {
    return *FindController("sja1000");
}

} // namespace

Sja1000Btr EncodeSja1000Btr(const QuantaTiming& timing) {
    RequireWithinLimits(timing, Sja1000());
    // SJW 1, prescaler 4 and segments of 13 and 2 quanta give 0x03 and 0x1C.
    return {.BTR0 = static_cast<std::uint8_t>((timing.sjw_tq - 1) << 6 | (timing.brp - 1)),
            .BTR1 = static_cast<std::uint8_t>((timing.tseg2_tq - 1) << 4 | (timing.tseg1_tq - 1))};
}

DecodedSja1000Btr DecodeSja1000Btr(Sja1000Btr registers) {
    return {.timing = {.brp = (registers.BTR0 & 0x3F) + 1,
                       .tseg1_tq = (registers.BTR1 & 0x0F) + 1,
                       .tseg2_tq = ((registers.BTR1 >> 4) & 0x07) + 1,
                       .sjw_tq = (registers.BTR0 >> 6) + 1},
            .triple_sampling = (registers.BTR1 & 0x80) != 0};
}

} // namespace vq::engine::codecs
