// The MCP251x's configuration registers CNF1 to CNF3 as a timing in quanta and back:
//
//   CNF1 = (SJW - 1) << 6 | (brp - 1)
//   CNF2 = BTLMODE << 7 | SAM << 6 | (phase_seg1 - 1) << 3 | (prop_seg - 1)
//   CNF3 = phase_seg2 - 1                  (bits 0-2; bits 6-7, wake-up and clock-out, ignored)
//
// Time segment 1 is written in the kernel's split (engine/model/quanta_timing.h), with BTLMODE 1
// (phase segment 2 from CNF3) and SAM 0; read, it is CNF2's two segments together, whatever their
// split and SAM. Without BTLMODE the chip takes phase segment 2 from phase segment 1 and
// information processing time, not from CNF3, so such a CNF2 is refused, as is a CNF3 with a bit
// set among 3 to 5 (which the chip does not have) and a timing outside the row's limits (the
// fields can hold time segment 1 of 2 and phase segment 2 of 1), each blaming its register.
#pragma once

#include "engine/codecs/register_codec.h"

namespace vq::engine::codecs {

extern const RegisterCodec kMcp251xCnfCodec;

} // namespace vq::engine::codecs
