/*
 * Converts between the 16-bit BTR value and a timing, both for the register codec and for
 * BitTiming. Both routes meet in EncodeQuanta and DecodeQuanta, which hold the limit checks, so a
 * rule changed there applies to each. EncodeBtr and DecodeBtr do the bit work.
 */
#include "engine/codecs/vq824t_btr.h"

#include "engine/model/btr_register.h"
#include "runtime/errors.h"

namespace vq::engine::codecs {
namespace {

bool Within(int value, int smallest, int largest) {
    return value >= smallest && value <= largest;
}

// Whether `timing` is within `row`'s limits, field by field: the list's records encode and
// decode every setting they write, so this stays a few comparisons.
bool Fits(const QuantaTiming& timing, const ControllerLimits& row) {
    // The row has no smallest SJW, so 1 is given here.
    return Within(timing.brp, row.brp_min, row.brp_max) &&
           Within(timing.tseg1_tq, row.tseg1_min_tq, row.tseg1_max_tq) &&
           Within(timing.tseg2_tq, row.tseg2_min_tq, row.tseg2_max_tq) &&
           Within(timing.sjw_tq, 1, row.sjw_max_tq);
}

std::uint16_t EncodeQuanta(const QuantaTiming& timing, const ControllerLimits& row) {
    // Must precede the narrowing casts below, which could otherwise turn a value out of range into
    // a plausible field.
    if (!Fits(timing, row)) {
        throw InvalidArgument("This setting does not fit the VQ824T's BTR register.");
    }
    // BRP and SJW are passed as one less than their counts, the segments at full length: brp 1,
    // SJW 2 and tseg1 13 become BRP 0, SJW 1 and NTseg1 13.
    return static_cast<std::uint16_t>(EncodeBtr({
        .BRP = static_cast<std::int16_t>(timing.brp - 1),
        .SJW = static_cast<std::int16_t>(timing.sjw_tq - 1),
        .NTseg1 = static_cast<std::int16_t>(timing.tseg1_tq),
        .NTseg2 = static_cast<std::int16_t>(timing.tseg2_tq),
    }));
}

QuantaTiming DecodeQuanta(std::uint16_t BTR, const ControllerLimits& row) {
    const BtrFields fields = DecodeBtr(BTR);
    const QuantaTiming timing{.brp = fields.BRP + 1,
                              .tseg1_tq = fields.NTseg1,
                              .tseg2_tq = fields.NTseg2,
                              .sjw_tq = fields.SJW + 1};
    // The reserved bits are tested on the raw value because the timing has no field for them. The
    // fault names register 0, the only one this codec has.
    if ((BTR & kBtrReservedMask) != 0 || !Fits(timing, row)) {
        throw RegisterFault(0, "BTR", "is not a setting of the VQ824T CAN module.");
    }
    return timing;
}

RegisterValues Encode(const QuantaTiming& timing, const ControllerLimits& row) {
    return {{EncodeQuanta(timing, row)}, 1};
}

QuantaTiming Decode(const RegisterValues& registers, const ControllerLimits& row) {
    return DecodeQuanta(registers.values[0], row);
}

} // namespace

// Four hex digits make Largest() 0xFFFF.
const RegisterCodec kVq824tBtrCodec{.name = "VQ824T",
                                    .field_names = {"BTR"},
                                    .keys = {"btr"},
                                    .count = 1,
                                    .hex_digits = 4,
                                    .encode = Encode,
                                    .decode = Decode};

std::uint16_t EncodeVq824tBtr(const BitTiming& timing) {
    // A value without an SJW has none to write, although its quanta would read SJW 1.
    if (timing.controller != &kVq824tLimits || timing.sjw_tq < 1) {
        // The controller is compared by address, so a row that merely has equal limits is refused
        // as well.
        throw InvalidArgument("This setting does not fit the VQ824T's BTR register.");
    }
    return EncodeQuanta(ToQuantaTiming(timing), kVq824tLimits);
}

BitTiming DecodeVq824tBtr(std::uint16_t BTR, double cpu_mhz) {
    // The RegisterFault thrown for a bad value is an InvalidArgument, so callers can catch it as
    // that. The clock plays no part in the check.
    return ToBitTiming(DecodeQuanta(BTR, kVq824tLimits), kVq824tLimits, cpu_mhz);
}

} // namespace vq::engine::codecs
