// The words that the readers of bus files and ip -details files share in their messages.
#pragma once

#include "engine/model/quanta_timing.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vq::files {

inline constexpr std::int64_t kHzPerMHz = 1000000;

// A text of the file in a message: in quotes, its start only, control bytes escaped.
std::string Shown(std::string_view text);

// The words after `key` for a breach of `owner`'s limits: "of 17 is outside the VQ824T's 2 to
// 16." where the key names the quantity ("tseg1", "bittiming.tseg1"), else "sets tseg2 to 9,
// outside the sja1000's 1 to 8." ("phase_seg2").
std::string BreachWords(std::string_view key, const engine::LimitBreach& breach,
                        std::string_view owner);

// "must be a number of ns from 0 to 1000000, to whole ps.": the range of a number read to whole
// `step`s of its `unit` (`step_unit`), from `smallest` to `largest` steps, with `whose` range it
// is where it is not the bus file's own (" (the VQ824T's CAN module)").
std::string RangeWords(std::string_view unit, std::int64_t step, std::int64_t smallest,
                       std::int64_t largest, std::string_view step_unit,
                       std::string_view whose = "");

} // namespace vq::files
