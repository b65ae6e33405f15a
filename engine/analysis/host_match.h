// The Linux host adapter's setting that matches a VQ824T setting: among every prescaler and time
// segment within the host controller's limits at its CAN clock, the one with
//   1. the smallest rate difference to the VQ824T's real rate,
//   2. then the real sample point nearest the VQ824T's,
//   3. then the larger oscillator budget of the pair (engine/analysis/bus.h),
//   4. then more quanta per bit,
//   5. then the smaller prescaler,
//   6. then the smaller time segment 1.
// The host's SJW is the largest that is at most its controller's largest, phase segment 2, and
// phase segment 1 of the kernel's split (Linux 6.3 and later check SJW against both phase
// segments), and, with a propagation delay, phase segment 1 after the propagation quanta; at
// least 1. Exact throughout, as the bus check is.
#pragma once

#include "engine/codecs/register_codec.h"
#include "engine/model/controllers.h"
#include "engine/model/quanta_timing.h"
#include "engine/model/ratio.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq::engine {

// The largest rate difference, over the VQ824T's real rate, for which a match offers its command.
inline constexpr int kHostRateDifferenceMaxPercent = 1;
inline constexpr Ratio kHostRateDifferenceMax(kHostRateDifferenceMaxPercent, 100);

// The VQ824T side of a match: its CPU clock and its setting (SJW included).
struct Vq824tSetting {
    std::int64_t cpu_clock_hz = 0;
    QuantaTiming timing;
};

struct HostMatch {
    const ControllerLimits* host = nullptr;
    std::int64_t host_clock_hz = 0; // the CAN clock as Linux reports it
    QuantaTiming timing;            // the host's setting, SJW by the rule above
    std::int64_t tq_ns = 0;         // the whole ns of the ip link command
    int prop_seg_tq = 0;            // the kernel's split of time segment 1
    int phase_seg1_tq = 0;
    int phase_seg2_tq = 0;
    Ratio rate_bd;                        // the host's real rate
    Ratio rate_difference_ppm;            // (host - VQ824T) / VQ824T real rate, signed
    Ratio sample_point_percent;           // the host's real sample point
    Ratio sample_point_difference_points; // host - VQ824T
    // 2 * min(df_host, df_vq824t) - |difference| / nominal; none when the propagation delay
    // leaves either node no phase segment 1.
    std::optional<Ratio> oscillator_budget_ppm;
    // The whole command; none when the host cannot come within 1 % of the VQ824T's real rate or
    // the quantum in whole ns does not give the prescaler back (a warning says which).
    std::optional<std::string> ip_link;
    std::optional<codecs::RegisterValues> registers; // in the host's codec, where it has one
    std::vector<std::string> warnings;
};

// The match for `host` at `host_clock_hz` to `vq824t` on a bus of `nominal_rate_bd` (the pair's
// rate difference is taken over it), with a round-trip propagation delay of `prop_delay_ps` for
// both nodes. Throws InvalidArgument for a clock, rate or delay outside the bus bounds
// (engine/analysis/bus.h) or a VQ824T setting outside its limits.
HostMatch MatchHost(const ControllerLimits& host, std::int64_t host_clock_hz,
                    const Vq824tSetting& vq824t, std::int64_t nominal_rate_bd,
                    std::int64_t prop_delay_ps = 0);

} // namespace vq::engine
