/*
 * Joins the two SJA1000 register bytes into one word.
 */
#include "engine/codecs/pcan_basic_word.h"

#include "engine/codecs/sja1000_btr.h"

namespace vq::engine::codecs {

std::optional<std::uint16_t> PcanBasicBtr0Btr1(const QuantaTiming& timing,
                                               const ControllerLimits& row, std::int64_t clock_hz) {
    // Comparing the codec's address admits every row that carries it, pcan_usb as well as sja1000.
    // This test precedes encode, which throws.
    if (row.codec != &kSja1000BtrCodec || clock_hz != kPcanBasicClockHz) {
        return std::nullopt;
    }
    const RegisterValues bytes = kSja1000BtrCodec.encode(timing, row);
    return static_cast<std::uint16_t>(bytes.values[0] << 8 | bytes.values[1]);
}

} // namespace vq::engine::codecs
