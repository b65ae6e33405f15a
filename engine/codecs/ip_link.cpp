/*
 * Rounds a prescaler's quantum to whole ns, converts it back with the kernel's arithmetic, and
 * writes the command only when the same prescaler returns.
 */
#include "engine/codecs/ip_link.h"

namespace vq::engine::codecs {
namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

} // namespace

std::int64_t TqNsOfPrescaler(int brp, std::int64_t clock_hz) {
    // Adding half the divisor rounds halves up: brp 3 at 16 MHz is 187.5 ns and gives 188.
    return (2 * brp * kNsPerSecond + clock_hz) / (2 * clock_hz);
}

std::int64_t PrescalerOfTqNs(std::int64_t tq_ns, std::int64_t clock_hz, int brp_inc) {
    // Multiplying by brp_inc last makes the result a multiple of it. The - 1 sends an exact half
    // down, so 1.5 becomes 1.
    return (clock_hz * tq_ns / brp_inc + kNsPerSecond / 2 - 1) / kNsPerSecond * brp_inc;
}

std::optional<std::int64_t> KernelTqNsOf(int brp, std::int64_t clock_hz) {
    const std::int64_t tq_ns = TqNsOfPrescaler(brp, clock_hz);
    if (PrescalerOfTqNs(tq_ns, clock_hz) != brp) {
        return std::nullopt;
    }
    return tq_ns;
}

std::optional<std::string> IpLinkCommand(const QuantaTiming& timing, std::int64_t clock_hz,
                                         const std::string& interface_name) {
    const std::optional<std::int64_t> tq_ns = KernelTqNsOf(timing.brp, clock_hz);
    if (!tq_ns) {
        return std::nullopt;
    }
    return "ip link set " + interface_name + " type can tq " + std::to_string(*tq_ns) +
           " prop-seg " + std::to_string(KernelPropSegTq(timing.tseg1_tq)) + " phase-seg1 " +
           std::to_string(KernelPhaseSeg1Tq(timing.tseg1_tq)) + " phase-seg2 " +
           std::to_string(timing.tseg2_tq) + " sjw " + std::to_string(timing.sjw_tq);
}

} // namespace vq::engine::codecs
