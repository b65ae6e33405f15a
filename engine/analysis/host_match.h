// The Linux host adapter's setting that matches a VQ824T setting. Every prescaler and time
// segment within the host controller's limits at its CAN clock that also keeps the rules of its
// data sheet (DataSheetRules) is a candidate, with the largest SJW allowed: at most its
// controller's largest, phase segment 2, phase segment 1 of the kernel's split (Linux 6.3 and
// later check SJW against both phase segments), what the rules allow beside phase segment 2 and,
// with a propagation delay, phase segment 1 after the propagation quanta; at least 1 (a split
// whose rules then leave no SJW is no candidate). Among the candidates with the smallest rate
// difference to the VQ824T's real rate, with d_min the smallest distance of a sample point to
// the VQ824T's, those within d_min + kHostSamplePointBandPoints compete by
//   1. the larger oscillator budget of the pair (engine/analysis/bus.h),
//   2. then the real sample point nearest the VQ824T's,
//   3. then more quanta per bit,
//   4. then the smaller prescaler,
//   5. then the smaller time segment 1.
// A candidate without a budget (the propagation leaves either node no phase segment 1) ranks
// below every candidate with one: such candidates compete, among themselves, only when no
// candidate has a budget. Exact throughout, as the bus check is.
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

// How many percentage points of sample point beyond the nearest a candidate may be and still
// compete on its oscillator budget: a point of sample point costs little, budget is what a bus
// runs on.
inline constexpr Ratio kHostSamplePointBandPoints(1);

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
    // The same setting in the forms other tools take, each beside the command only
    // (engine/codecs/networkd_can.h, python_can_timing.h, pcan_basic_word.h); the last two also
    // only where their tool takes this timing.
    std::optional<std::string> systemd_networkd;
    std::optional<std::string> python_can;
    std::optional<std::uint16_t> pcan_basic_btr0btr1;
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
