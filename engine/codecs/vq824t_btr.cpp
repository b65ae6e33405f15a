/*
 * Converts between a BitTiming and the 16-bit BTR value, checking against kVq824tLimits in both
 * directions. Prescaler and SJW are held in the fields as one less than their value, while the
 * time segments are handed over in quanta.
 */
#include "engine/codecs/vq824t_btr.h"

#include "engine/btr_register.h"
#include "runtime/errors.h"

namespace vq::engine::codecs {
namespace {

bool Within(int value, int smallest, int largest) {
    return value >= smallest && value <= largest;
}

} // namespace

std::uint16_t EncodeVq824tBtr(const BitTiming& timing) {
    const ControllerLimits& limits = kVq824tLimits;
    // Compares addresses, not contents: a copy of the limits with equal values is refused. The
    // range checks must come before the narrowing casts below, which would otherwise cut a large
    // value silently.
    if (timing.controller != &limits || !Within(timing.prescaler, limits.brp_min, limits.brp_max) ||
        !Within(timing.tseg1_tq(), limits.tseg1_min_tq, limits.tseg1_max_tq) ||
        !Within(timing.phase_seg2_tq, limits.tseg2_min_tq, limits.tseg2_max_tq) ||
        !Within(timing.sjw_tq, 1, limits.sjw_max_tq)) {
        throw InvalidArgument("This setting does not fit the VQ824T's BTR register.");
    }
    return static_cast<std::uint16_t>(EncodeBtr({
        .BRP = static_cast<std::int16_t>(timing.prescaler - 1),
        .SJW = static_cast<std::int16_t>(timing.sjw_tq - 1),
        .NTseg1 = static_cast<std::int16_t>(timing.tseg1_tq()),
        .NTseg2 = static_cast<std::int16_t>(timing.phase_seg2_tq),
    }));
}

BitTiming DecodeVq824tBtr(std::uint16_t BTR, double cpu_mhz) {
    const ControllerLimits& limits = kVq824tLimits;
    const BtrFields fields = DecodeBtr(BTR);
    if ((BTR & kBtrReservedMask) != 0 || fields.NTseg1 < limits.tseg1_min_tq ||
        fields.NTseg2 < limits.tseg2_min_tq) {
        throw InvalidArgument("This BTR value is not a setting of the VQ824T CAN module.");
    }
    // The register holds only the whole of time segment 1, so a setting encoded from separate
    // propagation and phase segments does not get that split back.
    return {.controller = &limits,
            .clock_mhz = cpu_mhz,
            .prescaler = fields.BRP + 1,
            .prop_seg_tq = 0,
            .phase_seg1_tq = fields.NTseg1,
            .phase_seg2_tq = fields.NTseg2,
            .sjw_tq = fields.SJW + 1};
}

} // namespace vq::engine::codecs
