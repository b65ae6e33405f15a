// The bus check's figures in words (engine/analysis/bus.h), one sentence per fact, so that the
// command line's text report and the bus window say the same things in the same words; each
// figure of ppm in the form of the surface that shows it (engine/words/number_texts.h). The
// examples are the command line's.
#pragma once

#include "engine/analysis/bus.h"
#include "engine/words/number_texts.h"

#include <optional>
#include <string>
#include <string_view>

namespace vq::engine {

// "gateway (VQ824T at 16 MHz): brp 1, tseg1 13, tseg2 2, sjw 2"
std::string NodeTimingText(const BusNode& node);

// "tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 550 ns: prop 5, ps1 8, ps2 2,
// tolerance 0.4854 %: ok" (": FAILS" for a node whose time segment 1 cannot hold the round trip
// or whose timing breaks its controller's data-sheet rules)
std::string NodeFiguresText(const NodeReport& report, TextSurface surface);

// What a VQ824T node's current setting is when no other gains enough.
inline constexpr std::string_view kAlreadyBestWords = "already the best setting for this bus";

// "best setting: BTR=6740, smallest slack 6400 ppm, gain 250 ppm", or for the current one
// "BTR=1C40 is already the best setting for this bus (smallest slack 6150 ppm)"
std::string BestSettingText(const BestSetting& best, TextSurface surface);

// A whole figure of ppm, as every sentence here gives one on `surface`: "6,250 ppm" in a window;
// "none" for none.
std::string PpmText(const std::optional<Ratio>& value, TextSurface surface);

// "gateway - PC adapter: rate difference 0 ppm, oscillator budget 6250 ppm, slack 6150 ppm: ok"
std::string PairText(const Bus& bus, const PairReport& pair, TextSurface surface);

// A finding of `report` on `bus` in one sentence: "gateway: the 400 ns round trip to PC adapter
// needs 4 quanta, and time segment 1 has 3 quanta (375 ns): no quantum is left for phase
// segment 1."; "mcp: sjw of 3 is not below the mcp251x's phase segment 2 of 2: its data sheet
// forbids that."
std::string FindingText(const Bus& bus, const BusReport& report, const BusFinding& finding,
                        TextSurface surface);

// A finding's kind as a machine reads it: "propagation", "data_sheet_rule", "oscillator_budget",
// "sample_point_spread", "oscillator_tolerance_missing", "delay_missing".
std::string_view FindingKindName(FindingKind kind);

// "Sample-point spread: 0.00 points"
std::string SpreadText(const BusReport& report);

// "The bus passes." or "The bus fails."; a bus of fewer than two nodes that fails none of its
// own checks has no pair to check: "A bus needs at least two nodes to check."
std::string VerdictText(const BusReport& report);

} // namespace vq::engine
