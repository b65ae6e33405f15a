// The bit timing register BTR of the VQ824T CAN module (bit 0 is the least significant):
//
//   bits 0-5    BRP         baud rate prescaler, 0..63
//   bits 6-7    SJW         synchronisation jump width, 0 in every listed proposal
//   bits 8-11   NTseg1 - 1  time segment 1 in time quanta
//   bits 12-14  NTseg2 - 1  time segment 2 in time quanta
//   bit 15      always 0
//
// The search, the command line's --decode and the tests read and write it only through
// EncodeBtr and DecodeBtr.
#pragma once

#include <cstdint>

namespace vq::engine {

inline constexpr std::uint16_t kBtrBrpMask = 0x003F;
inline constexpr std::uint16_t kBtrSjwMask = 0x00C0;
inline constexpr std::uint16_t kBtrNTseg1Mask = 0x0F00;
inline constexpr std::uint16_t kBtrNTseg2Mask = 0x7000;
inline constexpr std::uint16_t kBtrReservedMask = 0x8000; // must be 0

// The segment lengths the module works with, in time quanta; the register fields can also
// hold 1, which the module does not take.
inline constexpr std::int16_t kNTseg1Min = 2;
inline constexpr std::int16_t kNTseg1Max = 16;
inline constexpr std::int16_t kNTseg2Min = 2;
inline constexpr std::int16_t kNTseg2Max = 8;
inline constexpr std::int16_t kMaxBRP = 63;

// The fields of a register value, with the segments as lengths in time quanta.
struct BtrFields {
    std::int16_t BRP = 0;    // 0..63
    std::int16_t SJW = 0;    // 0..3, as stored
    std::int16_t NTseg1 = 1; // 1..16 time quanta
    std::int16_t NTseg2 = 1; // 1..8 time quanta
};

namespace detail {
[[noreturn]] void RaiseBtrFieldOutOfRange();
}

// The register value of `fields`: (NTseg2 - 1) * 4096 + (NTseg1 - 1) * 256 + SJW * 64 + BRP.
// Throws InvalidArgument for a field that does not fit its bits.
constexpr std::int16_t EncodeBtr(const BtrFields& fields) {
    if (fields.BRP < 0 || fields.BRP > kMaxBRP || fields.SJW < 0 || fields.SJW > 3 ||
        fields.NTseg1 < 1 || fields.NTseg1 > kNTseg1Max || fields.NTseg2 < 1 ||
        fields.NTseg2 > kNTseg2Max) [[unlikely]] {
        detail::RaiseBtrFieldOutOfRange();
    }
    return static_cast<std::int16_t>((fields.NTseg2 - 1) * 4096 + (fields.NTseg1 - 1) * 256 +
                                     fields.SJW * 64 + fields.BRP);
}

// The fields of any 16-bit register value; bit 15 is not a field (test kBtrReservedMask).
constexpr BtrFields DecodeBtr(std::uint16_t BTR) {
    return {static_cast<std::int16_t>(BTR & kBtrBrpMask),
            static_cast<std::int16_t>((BTR & kBtrSjwMask) >> 6),
            static_cast<std::int16_t>(((BTR & kBtrNTseg1Mask) >> 8) + 1),
            static_cast<std::int16_t>(((BTR & kBtrNTseg2Mask) >> 12) + 1)};
}

} // namespace vq::engine
