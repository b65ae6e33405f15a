/*
 * Writes a timing as the lines of a [CAN] section. It takes the quantum from KernelTqNsOf, as the
 * ip link command does, so both forms give the same value and are absent in the same cases.
 */
#include "engine/codecs/networkd_can.h"

#include "engine/codecs/ip_link.h"

namespace vq::engine::codecs {

std::optional<std::string> NetworkdCanSection(const QuantaTiming& timing, std::int64_t clock_hz) {
    const std::optional<std::int64_t> tq_ns = KernelTqNsOf(timing.brp, clock_hz);
    if (!tq_ns) {
        return std::nullopt;
    }
    return "[CAN]\nTimeQuantaNSec=" + std::to_string(*tq_ns) +
           "\nPropagationSegment=" + std::to_string(KernelPropSegTq(timing.tseg1_tq)) +
           "\nPhaseBufferSegment1=" + std::to_string(KernelPhaseSeg1Tq(timing.tseg1_tq)) +
           "\nPhaseBufferSegment2=" + std::to_string(timing.tseg2_tq) +
           "\nSyncJumpWidth=" + std::to_string(timing.sjw_tq);
}

} // namespace vq::engine::codecs
