// A CAN bus of several nodes, checked as a whole: does every pair of nodes understand each
// other, with how much room left for their oscillators, and which VQ824T setting would leave the
// most?
//
// A node is a controller (engine/controllers/controller_table.h) at a clock in whole Hz with a
// timing in quanta, its oscillator tolerance and its own delay (transceiver loop plus controller).
// For each node: tq = brp * clock_divider / clock, nb = 1 + tseg1 + tseg2, rate = 1 / (nb * tq),
// sample point = 100 * (1 + tseg1) / nb. The bus is L long and every pair is taken L apart (the
// worst case): the round trip between nodes i and j is 2 * L * 5 ns/m + delay_i + delay_j, node i
// must hold its longest in whole quanta at the start of time segment 1 (prop_i), the rest is its
// phase segment 1 (ps1_i) and ps2_i = tseg2_i. A node whose ps1 is below 1 fails.
//
// As a receiver node i tolerates an oscillator deviation of
//   df_i = min( min(ps1, ps2) / (2 * (13 * nb - ps2)), min(sjw, ps1, ps2) / (20 * nb) )
// (the ISO 11898-1 conditions). Those conditions assume one bit timing on every node; applying
// each node's own as a receiver on a bus of mixed timings is an engineering extension. A pair
// (i, j) with the rate difference d = |rate_i - rate_j| / nominal has the oscillator budget
// 2 * min(df_i, df_j) - d and works when its slack, the budget less ppm_i + ppm_j, is not
// negative. The spread of the sample points is reported, with a warning above
// kSampleSpreadWarnedAbovePoints (a rule of thumb; pass and fail rest on the conditions above).
// A node whose file gives no oscillator tolerance or no delay is taken at 0 for it, and warned of:
// the check is then optimistic.
//
// Everything is exact (engine/model/ratio.h): clocks and rates in whole Hz and Bd, lengths in whole
// mm, delays in whole ps, tolerances in whole ppm.
#pragma once

#include "engine/model/controllers.h"
#include "engine/model/quanta_timing.h"
#include "engine/model/ratio.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vq::engine {

// The bounds of a bus's inputs; CheckBus refuses anything beyond them.
inline constexpr std::int64_t kBusClockHzMax = 1000000000;    // 1 GHz
inline constexpr std::int64_t kBusNominalRateBdMax = 1000000; // classic CAN's 1 MBd
inline constexpr std::int64_t kBusLengthMmMax = 100000000;    // 100 km
inline constexpr std::int64_t kBusDelayPsMax = 1000000000;    // 1 ms
inline constexpr std::int64_t kBusPpmMax = 1000000;           // 100 %
inline constexpr std::size_t kBusNodesMax = 1000;

// Sample points more than this many percentage points apart are warned of.
inline constexpr int kSampleSpreadWarnedAbovePoints = 5;

struct BusNode {
    std::string name;
    const ControllerLimits* controller = nullptr;
    std::int64_t clock_hz = 0; // the clock the controller is given (the VQ824T: its CPU clock)
    QuantaTiming timing;
    std::int64_t ppm = 0;      // oscillator tolerance, ppm
    std::int64_t delay_ps = 0; // own delay: transceiver loop plus controller, ps
    // False where the node's file or table row leaves the figure out: it is taken as 0, and the
    // check warns that it is optimistic.
    bool ppm_given = true;
    bool delay_given = true;
};

struct Bus {
    std::int64_t nominal_rate_bd = 0;
    std::int64_t length_mm = 0;
    std::vector<BusNode> nodes; // in file order
};

// What a node's timing alone says.
struct NodeFigures {
    Ratio tq_ns;
    int nb_tq = 0;
    Ratio rate_bd;
    Ratio sample_point_percent;
};

NodeFigures NodeFiguresOf(const ControllerLimits& controller, std::int64_t clock_hz,
                          const QuantaTiming& timing);

// df as a fraction (not a percentage); none when ps1 is below 1.
std::optional<Ratio> ToleranceOf(int nb_tq, int ps1_tq, int ps2_tq, int sjw_tq);

// The best setting of a VQ824T node, the other nodes as they are: among its list's settings at
// its clock and the nominal rate (engine/search/bit_timing.h), each with every SJW from 1 to the
// largest it can use on this bus (4 at most, and no more than either phase segment: beyond them an
// SJW adds nothing to the tolerance), the one whose smallest slack over the node's pairs is the
// largest. It is suggested only when that raises the smallest slack by kBestSettingGainPpmLeast
// or more (exactly); otherwise the best setting is the current one, with gain 0, so that no tie
// moves a node for nothing. Among settings of the same smallest slack: the smallest sample-point
// spread of the whole bus with that setting, then the sample point nearest the node's current
// one, then the largest SJW, then the earlier in list order. Pairs with a node whose own
// propagation fails are left out (no setting of this node changes them); a setting whose
// propagation fails is never suggested. Each VQ824T node is searched on its own: with several,
// each one's suggestion takes the others as they are.
inline constexpr int kBestSettingGainPpmLeast = 1;

struct BestSetting {
    std::uint16_t BTR = 0; // SJW bits included
    bool current = false;  // the node's own setting: no other gains enough
    QuantaTiming timing;
    std::optional<Ratio> smallest_slack_ppm; // none when its propagation fails
    // Against the current setting's smallest slack; none when either has none.
    std::optional<Ratio> gain_ppm;
};

struct NodeReport {
    NodeFigures figures;
    Ratio error_ppm;     // (rate - nominal) / nominal, signed
    Ratio round_trip_ns; // the longest round trip to another node; 0 alone on the bus
    std::optional<std::size_t> farthest; // the node of that round trip (the first in file order)
    int prop_seg_tq = 0;
    int ps1_tq = 0; // below 1 when the round trip takes all of time segment 1
    int ps2_tq = 0;
    std::optional<Ratio> tolerance_percent; // 100 * df; none when ps1 is below 1
    bool ok = false; // ps1 >= 1 and the timing keeps its controller's data-sheet rules
    // VQ824T nodes with a list at their clock and the nominal rate and some other node to pair
    // with; none otherwise.
    std::optional<BestSetting> best;
};

struct PairReport {
    std::size_t a = 0; // the earlier node in file order
    std::size_t b = 0;
    Ratio rate_difference_ppm;                  // |rate_a - rate_b| / nominal
    std::optional<Ratio> oscillator_budget_ppm; // none when a node's propagation fails
    std::optional<Ratio> slack_ppm;             // budget - (ppm_a + ppm_b)
    bool ok = false;
};

// What the check found beyond the figures: a failure or a warning, by kind, with the nodes it is
// about and the figures its words need that the report does not keep (engine/words/bus_texts.h
// words it).
enum class FindingKind {
    // `node`'s time segment 1 cannot hold its round trip to `other` (its NodeReport's figures).
    PropagationFails,
    // `node`'s timing breaks `rule` of its controller's data sheet (BreaksRules).
    RuleBroken,
    // The pair (`node`, `other`): `budget_ppm` does not cover their oscillators (`slack_ppm`).
    OscillatorsUncovered,
    // The sample points spread more than kSampleSpreadWarnedAbovePoints, from `node`'s (the
    // lowest) to `other`'s (the highest).
    SamplePointsSpread,
    // Nodes without an oscillator tolerance, taken as 0 ppm: `node` is the first; the words name
    // every one (the bus keeps which).
    OscillatorToleranceMissing,
    // Nodes without a delay, taken as 0 ns: `node` is the first, as above.
    DelayMissing,
};

struct BusFinding {
    FindingKind kind = FindingKind::PropagationFails;
    std::size_t node = 0;
    std::size_t other = 0;
    Ratio budget_ppm{}; // OscillatorsUncovered only
    Ratio slack_ppm{};  // OscillatorsUncovered only
    RuleBreach rule{};  // RuleBroken only
};

struct BusReport {
    std::vector<NodeReport> nodes;    // in file order
    std::vector<PairReport> pairs;    // by slack, smallest first; none first; ties in file order
    Ratio sample_point_spread_points; // largest minus smallest sample point; 0 for one node
    // OscillatorToleranceMissing, DelayMissing, SamplePointsSpread, in this order
    std::vector<BusFinding> warnings;
    // In file order: the nodes' (a broken rule before a failed propagation), then the pairs'.
    std::vector<BusFinding> failures;
    bool ok = false; // every node and every pair works
};

// Checks `bus`. Throws InvalidArgument for a bus outside the bounds above, a node without a
// controller, or a timing outside its controller's limits (the message names the node).
BusReport CheckBus(const Bus& bus);

} // namespace vq::engine
