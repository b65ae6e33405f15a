#include "engine/codecs/vq824t_btr.h"

#include "engine/btr_register.h"
#include "runtime/errors.h"

namespace vq::engine::codecs {
namespace {

RegisterValues Encode(const QuantaTiming& timing, const ControllerLimits& row) {
    if (OutsideLimits(timing, row)) {
        throw InvalidArgument("This setting does not fit the VQ824T's BTR register.");
    }
    return {{static_cast<std::uint16_t>(EncodeBtr({
                .BRP = static_cast<std::int16_t>(timing.brp - 1),
                .SJW = static_cast<std::int16_t>(timing.sjw_tq - 1),
                .NTseg1 = static_cast<std::int16_t>(timing.tseg1_tq),
                .NTseg2 = static_cast<std::int16_t>(timing.tseg2_tq),
            }))},
            1};
}

QuantaTiming Decode(const RegisterValues& registers, const ControllerLimits& row) {
    const std::uint16_t BTR = registers.values[0];
    const BtrFields fields = DecodeBtr(BTR);
    const QuantaTiming timing{.brp = fields.BRP + 1,
                              .tseg1_tq = fields.NTseg1,
                              .tseg2_tq = fields.NTseg2,
                              .sjw_tq = fields.SJW + 1};
    if ((BTR & kBtrReservedMask) != 0 || OutsideLimits(timing, row)) {
        throw RegisterFault(0, "This BTR value is not a setting of the VQ824T CAN module.");
    }
    return timing;
}

} // namespace

const RegisterCodec kVq824tBtrCodec{.name = "VQ824T",
                                    .field_names = {"BTR"},
                                    .keys = {"btr"},
                                    .count = 1,
                                    .hex_digits = 4,
                                    .encode = Encode,
                                    .decode = Decode};

std::uint16_t EncodeVq824tBtr(const BitTiming& timing) {
    if (timing.controller != &kVq824tLimits) {
        throw InvalidArgument("This setting does not fit the VQ824T's BTR register.");
    }
    return Encode(ToQuantaTiming(timing), kVq824tLimits).values[0];
}

BitTiming DecodeVq824tBtr(std::uint16_t BTR, double cpu_mhz) {
    const QuantaTiming timing = Decode({{BTR}, 1}, kVq824tLimits);
    return {.controller = &kVq824tLimits,
            .clock_mhz = cpu_mhz,
            .prescaler = timing.brp,
            .prop_seg_tq = 0,
            .phase_seg1_tq = timing.tseg1_tq,
            .phase_seg2_tq = timing.tseg2_tq,
            .sjw_tq = timing.sjw_tq};
}

} // namespace vq::engine::codecs
