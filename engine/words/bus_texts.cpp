/*
 * Puts the finished results of a bus check into English; no condition of the bus is checked again
 * here. Callers pass the bus together with the report made from it, because names and settings
 * come from the bus and figures from the report, and the two are joined by node index. Figures of
 * ppm take the form of the surface asked for, while other numbers read the same on both. The
 * functions keep no state, so they can be called in any order.
 */
#include "engine/words/bus_texts.h"

#include "engine/search/result_texts.h"
#include "engine/words/details_texts.h"

namespace vq::engine {
namespace {

// A whole figure of ppm for people: "6250 ppm", "-350 ppm" (grouped in the windows); "none" when
// there is none (a node of the pair has no phase segment 1 left).
std::string Ppm(const std::optional<Ratio>& value, TextSurface surface) {
    // The value is rounded to a whole number before the unit is added; "none" skips PpmText and so
    // carries no unit.
    return value ? PpmText(DecimalText(*value, 0), surface) : "none";
}

// A figure as people read it: up to 3 decimals, no trailing zeros ("812.5").
std::string NumberText(const Ratio& value) {
    // At most three decimals stay: 812.5 gives "812.5" and 400 gives "400".
    return TrimmedDecimalText(value, 3);
}

// "No oscillator tolerance given for PC adapter, host: 0 ppm assumed, the check is optimistic."
std::string MissingText(const Bus& bus, bool BusNode::*given, const std::string& what,
                        const std::string& assumed) {
    // `given` selects which flag of a node is tested, so one loop serves both kinds of missing
    // input. Names are joined in bus order. At least one node must have the flag unset, or the
    // sentence would name nobody.
    std::string names;
    for (const BusNode& node : bus.nodes) {
        if (!(node.*given)) {
            names += (names.empty() ? "" : ", ") + node.name;
        }
    }
    return "No " + what + " given for " + names + ": " + assumed +
           " assumed, the check is optimistic.";
}

} // namespace

std::string FindingText(const Bus& bus, const BusReport& report, const BusFinding& finding,
                        TextSurface surface) {
    // Both indices are used before the kind is looked at, and without a bounds check. They must
    // therefore be valid for every kind, even for the two missing-input kinds, whose sentences use
    // neither. `report` must list its nodes in the order of `bus`.
    const BusNode& node = bus.nodes[finding.node];
    const BusNode& other = bus.nodes[finding.other];
    const NodeReport& figures = report.nodes[finding.node];
    switch (finding.kind) {
    case FindingKind::PropagationFails:
        // Time segment 1 is given in quanta and in ns so that it can be held against the round
        // trip: 3 quanta of 125 ns are 375 ns, too short for 400 ns.
        return node.name + ": the " + NumberText(figures.round_trip_ns) + " ns round trip to " +
               other.name + " needs " + QuantaText(figures.prop_seg_tq) +
               ", and time segment 1 has " + QuantaText(node.timing.tseg1_tq) + " (" +
               NumberText(figures.figures.tq_ns * Ratio(node.timing.tseg1_tq)) +
               " ns): no quantum is left for phase segment 1.";
    case FindingKind::RuleBroken:
        return node.name + ": " + RuleBreachText(finding.rule, node.controller->name) +
               ": its data sheet forbids that.";
    case FindingKind::OscillatorsUncovered:
        // The two nodes' tolerances are added, since one oscillator may run fast while the other
        // runs slow: 100 ppm and 50 ppm count as 150 ppm.
        return node.name + " and " + other.name + ": the oscillator budget of " +
               PpmText(NumberText(finding.budget_ppm), surface) +
               " does not cover their oscillators' " +
               PpmText(std::to_string(node.ppm + other.ppm), surface) + " (slack " +
               PpmText(NumberText(finding.slack_ppm), surface) + ").";
    case FindingKind::SamplePointsSpread:
        // The sentence runs from finding.node to finding.other, so it reads from low to high only
        // when finding.node has the earlier sample point.
        return "The sample points spread over " + NumberText(report.sample_point_spread_points) +
               " points, from " + NumberText(figures.figures.sample_point_percent) + " % (" +
               node.name + ") to " +
               NumberText(report.nodes[finding.other].figures.sample_point_percent) + " % (" +
               other.name + "); by a rule of thumb, more than " +
               std::to_string(kSampleSpreadWarnedAbovePoints) +
               " points apart is a common cause of trouble, whether or not the bus passes its "
               "timing conditions.";
    case FindingKind::OscillatorToleranceMissing:
        return MissingText(bus, &BusNode::ppm_given, "oscillator tolerance", PpmText("0", surface));
    case FindingKind::DelayMissing:
        return MissingText(bus, &BusNode::delay_given, "node delay", "0 ns");
    }
    // Reached only by a value that is none of the cases above. Without a default label, a compiler
    // that checks enum switches can point out a new kind that has no sentence yet.
    return {};
}

// The views point at string literals, so they stay valid for the whole run. Programs compare these
// names, so rewording one changes the output they read.
std::string_view FindingKindName(FindingKind kind) {
    switch (kind) {
    case FindingKind::PropagationFails:
        return "propagation";
    case FindingKind::RuleBroken:
        return "data_sheet_rule";
    case FindingKind::OscillatorsUncovered:
        return "oscillator_budget";
    case FindingKind::SamplePointsSpread:
        return "sample_point_spread";
    case FindingKind::OscillatorToleranceMissing:
        return "oscillator_tolerance_missing";
    case FindingKind::DelayMissing:
        return "delay_missing";
    }
    return {};
}

std::string NodeTimingText(const BusNode& node) {
    // Six decimals of a MHz reach down to a single Hz, so no whole-Hz clock is rounded: 16000000
    // Hz gives "16" and 8333333 Hz gives "8.333333".
    return node.name + " (" + std::string(node.controller->name) + " at " +
           TrimmedDecimalText(Ratio(node.clock_hz, 1000000), 6) + " MHz): brp " +
           std::to_string(node.timing.brp) + ", tseg1 " + std::to_string(node.timing.tseg1_tq) +
           ", tseg2 " + std::to_string(node.timing.tseg2_tq) + ", sjw " +
           std::to_string(node.timing.sjw_tq);
}

std::string NodeFiguresText(const NodeReport& report, TextSurface surface) {
    // Period, rate and round trip lose their trailing zeros, while sample point and tolerance keep
    // a fixed number of decimals: "125" beside "87.50". A missing tolerance becomes "none" without
    // a percent sign.
    return "tq " + TrimmedDecimalText(report.figures.tq_ns, 3) + " ns, " +
           TrimmedDecimalText(report.figures.rate_bd, 3) + " Bd (" +
           PpmText(DecimalText(report.error_ppm, 0), surface) + "), sample point " +
           DecimalText(report.figures.sample_point_percent, 2) + " %, round trip " +
           TrimmedDecimalText(report.round_trip_ns, 3) + " ns: prop " +
           std::to_string(report.prop_seg_tq) + ", ps1 " + std::to_string(report.ps1_tq) +
           ", ps2 " + std::to_string(report.ps2_tq) + ", tolerance " +
           (report.tolerance_percent ? DecimalText(*report.tolerance_percent, 4) + " %"
                                     : std::string("none")) +
           (report.ok ? ": ok" : ": FAILS");
}

std::string BestSettingText(const BestSetting& best, TextSurface surface) {
    // Four digits, padded with zeros, so 0x40 is written as "0040".
    const std::string btr = "BTR=" + HexFormat(best.BTR, 4);
    if (best.current) {
        return btr + " is " + std::string(kAlreadyBestWords) + " (smallest slack " +
               Ppm(best.smallest_slack_ppm, surface) + ")";
    }
    return "best setting: " + btr + ", smallest slack " + Ppm(best.smallest_slack_ppm, surface) +
           ", gain " + Ppm(best.gain_ppm, surface);
}

std::string PpmText(const std::optional<Ratio>& value, TextSurface surface) {
    // Ppm in turn calls PpmText with written digits, which selects the overload for text, so the
    // two do not call each other in a circle.
    return Ppm(value, surface);
}

std::string PairText(const Bus& bus, const PairReport& pair, TextSurface surface) {
    // pair.a and pair.b index bus.nodes without a check. The rate difference exists for every
    // pair, while budget and slack may each be absent and then read "none".
    return bus.nodes[pair.a].name + " - " + bus.nodes[pair.b].name + ": rate difference " +
           PpmText(DecimalText(pair.rate_difference_ppm, 0), surface) + ", oscillator budget " +
           Ppm(pair.oscillator_budget_ppm, surface) + ", slack " + Ppm(pair.slack_ppm, surface) +
           (pair.ok ? ": ok" : ": FAILS");
}

std::string SpreadText(const BusReport& report) {
    return "Sample-point spread: " + DecimalText(report.sample_point_spread_points, 2) + " points";
}

std::string VerdictText(const BusReport& report) {
    // Failure is tested first, so a single node that breaks a rule of its own is reported as
    // failing and not merely as too few nodes.
    if (!report.ok) {
        return "The bus fails.";
    }
    return report.nodes.size() < 2 ? "A bus needs at least two nodes to check." : "The bus passes.";
}

} // namespace vq::engine
