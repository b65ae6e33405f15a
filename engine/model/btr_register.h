// The bit timing register BTR of the VQ824T CAN module (bit 0 is the least significant):
//
//   bits 0-5    BRP     baud rate prescaler - 1
//   bits 6-7    SJW     synchronisation jump width in time quanta - 1
//   bits 8-11   TSEG1   time segment 1 in time quanta - 1
//   bits 12-14  TSEG2   time segment 2 in time quanta - 1
//   bit 15      always 0
//
// Every field holds its quantity minus 1, so each quantity runs from 1 to its field's largest
// value + 1; the controller's limits (engine/model/controllers.h) are derived from these masks. The
// search, the register codec (engine/codecs/vq824t_btr.h) and the command line's --decode read
// and write the register only through EncodeBtr and DecodeBtr.
#pragma once

#include <bit>
#include <cstdint>

namespace vq::engine {

inline constexpr std::uint16_t kBtrBrpMask = 0x003F;
inline constexpr std::uint16_t kBtrSjwMask = 0x00C0;
inline constexpr std::uint16_t kBtrNTseg1Mask = 0x0F00;
inline constexpr std::uint16_t kBtrNTseg2Mask = 0x7000;
inline constexpr std::uint16_t kBtrReservedMask = 0x8000; // must be 0

// The largest quantity a field holds: its largest stored value + 1.
constexpr int BtrFieldLargest(std::uint16_t mask) {
    return (mask >> std::countr_zero(mask)) + 1;
}

// The fields of a register value. BRP and SJW are the stored bits; the two time segments are
// lengths in time quanta (the stored bits + 1).
struct BtrFields {
    std::int16_t BRP = 0;    // prescaler - 1, as stored
    std::int16_t SJW = 0;    // SJW in quanta - 1, as stored
    std::int16_t NTseg1 = 1; // time segment 1, time quanta
    std::int16_t NTseg2 = 1; // time segment 2, time quanta
};

namespace detail {
[[noreturn]] void RaiseBtrFieldOutOfRange();

// `value` stored at the bits of `mask`, or an InvalidArgument when it does not fit them.
constexpr std::uint16_t PlaceBtrField(int value, std::uint16_t mask) {
    if (value < 0 || value >= BtrFieldLargest(mask)) [[unlikely]] {
        RaiseBtrFieldOutOfRange();
    }
    return static_cast<std::uint16_t>(value << std::countr_zero(mask));
}

constexpr std::int16_t TakeBtrField(std::uint16_t BTR, std::uint16_t mask) {
    return static_cast<std::int16_t>((BTR & mask) >> std::countr_zero(mask));
}
} // namespace detail

// The register value of `fields`. Throws InvalidArgument for a field that does not fit its bits.
constexpr std::int16_t EncodeBtr(const BtrFields& fields) {
    return static_cast<std::int16_t>(detail::PlaceBtrField(fields.NTseg2 - 1, kBtrNTseg2Mask) |
                                     detail::PlaceBtrField(fields.NTseg1 - 1, kBtrNTseg1Mask) |
                                     detail::PlaceBtrField(fields.SJW, kBtrSjwMask) |
                                     detail::PlaceBtrField(fields.BRP, kBtrBrpMask));
}

// The fields of any 16-bit register value; bit 15 is not a field (test kBtrReservedMask).
constexpr BtrFields DecodeBtr(std::uint16_t BTR) {
    return {detail::TakeBtrField(BTR, kBtrBrpMask), detail::TakeBtrField(BTR, kBtrSjwMask),
            static_cast<std::int16_t>(detail::TakeBtrField(BTR, kBtrNTseg1Mask) + 1),
            static_cast<std::int16_t>(detail::TakeBtrField(BTR, kBtrNTseg2Mask) + 1)};
}

} // namespace vq::engine
