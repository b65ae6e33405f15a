// The systemd-networkd form of a timing: the [CAN] section of a .network file that sets it.
//
//   [CAN]
//   TimeQuantaNSec=125
//   PropagationSegment=6
//   PhaseBufferSegment1=7
//   PhaseBufferSegment2=2
//   SyncJumpWidth=2
//
// The keys are those of systemd.network(5) since systemd 250. The quantum is the whole ns of the
// ip link command (ip_link.h), which the kernel maps back to the same prescaler; time segment 1 is
// in the kernel's split. No BitRate=: with it networkd ignores the segments and the kernel
// chooses its own. The SJW is always given, since left out the kernel chooses one.
#pragma once

#include "engine/model/quanta_timing.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vq::engine::codecs {

// The section's lines, joined by line ends, without a last one; none when the quantum in whole
// ns does not give the prescaler back at `clock_hz`.
std::optional<std::string> NetworkdCanSection(const QuantaTiming& timing, std::int64_t clock_hz);

} // namespace vq::engine::codecs
