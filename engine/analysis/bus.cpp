/*
 * Checks a CAN bus in exact fractions and looks for better VQ824T settings. CheckBus refuses input
 * outside the bounds, then works out each node's figures, longest round trip and tolerance into a
 * NodeReport and a NodeState that share the node's index. The pairs are judged from those states
 * and sorted by slack, and the warnings follow. BestVq824tSetting comes last because it reads the
 * finished states, the sample points of all nodes and each node's smallest slack. It changes
 * neither states nor figures, so the suggestions do not influence one another.
 */
#include "engine/analysis/bus.h"

#include "engine/analysis/bit_analysis.h"
#include "engine/codecs/register_codec.h"
#include "engine/search/input_fields.h"
#include "runtime/errors.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vq::engine {
namespace {

constexpr Int128 kPsPerNs = 1000;
constexpr Int128 kPerMillion = 1000000;
constexpr Int128 kSignalPsPerMm = kSignalDelayNsPerM; // 1 ns/m is 1 ps/mm

// Clock periods of the given clock per bit: one bit lasts periods_per_bit / clock_hz.
Int128 PeriodsPerBit(const ControllerLimits& controller, const QuantaTiming& timing) {
    // The cast comes before the product so that it is formed in the wide type. With 4 periods per
    // quantum and 16 quanta a bit lasts 64 periods, which at a 32 MHz clock is 500000 Bd.
    return static_cast<Int128>(PeriodsPerQuantum(controller, timing.brp)) * timing.nb_tq();
}

// What the check keeps of a node while it works.
struct NodeState {
    // The rate stays split as clock_hz over periods_per_bit, so that two rates can be compared
    // without dividing. round_trip_ps stays 0 for a node that is alone on the bus.
    Int128 clock_hz = 0;
    Int128 periods_per_bit = 0;
    Int128 round_trip_ps = 0;
    std::optional<Ratio> df; // none when ps1 is below 1
};

// |rate_i - rate_j| / nominal as a fraction.
Ratio RateDifference(const NodeState& i, const NodeState& j, Int128 nominal) {
    // Cross-multiplied to stay in whole numbers. For 16 MHz over 32 periods and 20 MHz over 41
    // periods the difference is 656000000 - 640000000 = 16000000; over 32 * 41 * 500000 that is
    // 1/41, or about 2.44 %.
    Int128 difference = i.clock_hz * j.periods_per_bit - j.clock_hz * i.periods_per_bit;
    difference = difference < 0 ? -difference : difference;
    return Ratio(difference, i.periods_per_bit * j.periods_per_bit * nominal);
}

void RequireWithin(const std::string& what, std::int64_t value, std::int64_t smallest,
                   std::int64_t largest) {
    // Both ends belong to the allowed range.
    if (value < smallest || value > largest) {
        throw InvalidArgument(what + " of " + std::to_string(value) + " is outside " +
                              std::to_string(smallest) + " to " + std::to_string(largest) + ".");
    }
}

// Runs before any arithmetic: the nominal rate and the clocks become divisors later, so 0 is
// refused for both, while a length, tolerance or delay of 0 is allowed. The null check of the
// controller has to stay ahead of the limit check, which dereferences it.
void RequireBounds(const Bus& bus) {
    RequireWithin("The nominal rate (Bd)", bus.nominal_rate_bd, 1, kBusNominalRateBdMax);
    RequireWithin("The bus length (mm)", bus.length_mm, 0, kBusLengthMmMax);
    if (bus.nodes.size() > kBusNodesMax) {
        throw InvalidArgument("A bus has at most " + std::to_string(kBusNodesMax) + " nodes.");
    }
    for (const BusNode& node : bus.nodes) {
        const std::string prefix = "Node \"" + node.name + "\": ";
        if (node.controller == nullptr) {
            throw InvalidArgument(prefix + "it has no controller.");
        }
        RequireWithin(prefix + "the clock (Hz)", node.clock_hz, 1, kBusClockHzMax);
        RequireWithin(prefix + "the oscillator tolerance (ppm)", node.ppm, 0, kBusPpmMax);
        RequireWithin(prefix + "the delay (ps)", node.delay_ps, 0, kBusDelayPsMax);
        try {
            RequireWithinLimits(node.timing, *node.controller);
        } catch (const InvalidArgument& fault) {
            // Thrown again with the node's name in front, since the limit check is given just the
            // timing and the controller and cannot say which node it is about.
            throw InvalidArgument(prefix + fault.what());
        }
    }
}

// The two lowest and the two highest sample points of a bus's nodes, so that the other nodes'
// range is known for each node without a pass over them all.
struct SamplePointExtremes {
    // Indexes into the node reports, the most extreme first. Two are kept because the node being
    // searched may itself be the extreme, and then the second one bounds the others. A slot stays
    // empty when the bus has too few nodes to fill it.
    std::array<std::optional<std::size_t>, 2> lowest;
    std::array<std::optional<std::size_t>, 2> highest;
};

SamplePointExtremes SamplePointExtremesOf(const std::vector<NodeReport>& reports) {
    SamplePointExtremes extremes;
    const auto sampleOf = [&](std::size_t j) -> const Ratio& {
        return reports[j].figures.sample_point_percent;
    };
    // A new extreme pushes the old one into second place. For sample points 75, 80 and 70 the
    // lowest pair goes from {75} to {75, 80} to {70, 75}. The comparisons are strict, so of equal
    // sample points the earlier node keeps its place.
    const auto keep = [&](std::array<std::optional<std::size_t>, 2>& two, std::size_t j,
                          auto before) {
        if (!two[0] || before(sampleOf(j), sampleOf(*two[0]))) {
            two[1] = two[0];
            two[0] = j;
        } else if (!two[1] || before(sampleOf(j), sampleOf(*two[1]))) {
            two[1] = j;
        }
    };
    for (std::size_t j = 0; j < reports.size(); ++j) {
        keep(extremes.lowest, j, std::less<>());
        keep(extremes.highest, j, std::greater<>());
    }
    return extremes;
}

// The best VQ824T setting for node `i`, all other nodes as `states` and `reports` have them;
// `current_smallest` is its current setting's smallest slack in ppm.
std::optional<BestSetting> BestVq824tSetting(const Bus& bus, std::size_t i,
                                             const std::vector<NodeState>& states,
                                             const std::vector<NodeReport>& reports,
                                             const SamplePointExtremes& extremes,
                                             const std::optional<Ratio>& current_smallest) {
    const BusNode& node = bus.nodes[i];
    const double cpu_mhz = ClockMhzOf(node.clock_hz);
    const auto nominal_bd = static_cast<double>(bus.nominal_rate_bd);
    // A clock or rate outside the ranges of the search's input fields has no list to choose from,
    // so the node gets no suggestion at all, not even its current setting.
    if (!InRange(kCpuFreqField, cpu_mhz) || !InRange(kBaudrateField, nominal_bd)) {
        return std::nullopt;
    }
    std::vector<std::size_t> partners;
    for (std::size_t j = 0; j < states.size(); ++j) {
        // The node's own tolerance is not asked for: a node whose present setting fails on
        // propagation can still be given one that works.
        if (j != i && states[j].df) {
            partners.push_back(j);
        }
    }
    // Beyond this point at least one other node exists, so both slots of each extreme are filled
    // and otherOf may dereference the second one.
    if (partners.empty()) {
        return std::nullopt;
    }
    // The other nodes' range of sample points, for the spread of the bus with each setting.
    const auto otherOf = [&](const std::array<std::optional<std::size_t>, 2>& two) {
        // Takes the runner-up when node i is itself the extreme. Nodes that fail on propagation
        // count here too, since the spread covers the whole bus and not just the partners.
        return reports[*two[*two[0] == i ? 1 : 0]].figures.sample_point_percent;
    };
    const Ratio others_lowest = otherOf(extremes.lowest);
    const Ratio others_highest = otherOf(extremes.highest);
    const Ratio& current_sample_point = reports[i].figures.sample_point_percent;

    const Int128 nominal = bus.nominal_rate_bd;
    const Ratio own_ppm(node.ppm, kPerMillion);
    // For one rate of this node, every pair's slack is 2 * min(df_i, df_j) + m_j - ppm_i with
    // m_j = -d_ij - ppm_j, so the smallest over the pairs is
    // min(2 * df_i + min_j m_j, min_j (2 * df_j + m_j)) - ppm_i: one pass over the other nodes
    // per rate, not per setting and SJW.
    struct RateMinima {
        // Example with partners A (df 0.004, m -0.001) and B (df 0.006, m -0.003): smallest_m is
        // -0.003 and smallest_with_df is min(0.007, 0.009) = 0.007. An own df of 0.0045 then gives
        // min(0.009 - 0.003, 0.007) = 0.006, which is the value of the pair with B.
        Int128 periods_per_bit = 0;
        Ratio smallest_m;
        Ratio smallest_with_df;
    };
    std::vector<RateMinima> minima;
    // The returned reference points into a vector that a later call may grow, so it must not be
    // kept across calls. The loop below fetches it anew for each setting.
    const auto minimaOf = [&](Int128 periods_per_bit) -> const RateMinima& {
        for (const RateMinima& known : minima) {
            // The clock is the same for every candidate, so equal periods per bit mean an equal
            // rate and the same minima.
            if (known.periods_per_bit == periods_per_bit) {
                return known;
            }
        }
        // RateDifference reads the clock and the periods per bit alone, so the other members may
        // keep their defaults.
        NodeState candidate;
        candidate.clock_hz = node.clock_hz;
        candidate.periods_per_bit = periods_per_bit;
        RateMinima found{periods_per_bit, {}, {}};
        bool first = true;
        for (const std::size_t j : partners) {
            const Ratio d = RateDifference(candidate, states[j], nominal);
            // -(d + ppm_j / 10^6) over one denominator, unreduced.
            const Ratio m(
                -(d.num() * kPerMillion + static_cast<Int128>(bus.nodes[j].ppm) * d.den()),
                d.den() * kPerMillion);
            const Ratio with_df = Ratio(2) * *states[j].df + m;
            // The first partner sets both minima unconditionally, so their initial contents never
            // take part in a comparison.
            if (first || m < found.smallest_m) {
                found.smallest_m = m;
            }
            if (first || with_df < found.smallest_with_df) {
                found.smallest_with_df = with_df;
            }
            first = false;
        }
        minima.push_back(found);
        return minima.back();
    };

    // A setting's figures that decide its ties: the spread of the bus with it, and how far its
    // sample point is from the current one.
    struct TieFigures {
        Ratio spread;
        Ratio distance;
    };
    const auto tieFiguresOf = [&](const QuantaTiming& timing) {
        // The SJW does not enter the sample point, so one result serves every SJW of a setting.
        // With the others between 75 and 80, a setting at 87.5 has a spread of 12.5 and one at 78
        // a spread of 5.
        const Ratio sample_point = SamplePointPercentOf<Ratio>(timing.tseg1_tq, timing.nb_tq());
        return TieFigures{Max(others_highest, sample_point) - Min(others_lowest, sample_point),
                          Abs(sample_point - current_sample_point)};
    };
    struct Leader {
        std::size_t proposal = 0; // its place in the list
        QuantaTiming timing;
        Ratio value;                       // the smallest slack as a fraction, without -ppm_i
        std::optional<TieFigures> figures; // worked out at its first tie
    };
    std::optional<Leader> leader;
    const SearchInputs inputs{cpu_mhz, nominal_bd};
    const std::vector<Proposal> proposals = ListProposals(inputs);
    for (std::size_t place = 0; place < proposals.size(); ++place) {
        const QuantaTiming base = ToQuantaTiming(proposals[place]);
        // Worked out again for each setting, because the length of a quantum changes with its BRP.
        // The round trip itself rests on cable and delays and is the same for all of them.
        const int prop = PropagationQuanta(*node.controller, node.clock_hz, base.brp,
                                           static_cast<std::int64_t>(states[i].round_trip_ps));
        const int ps1 = base.tseg1_tq - prop;
        // Skipping here also guarantees that ToleranceOf below returns a value, so its result can
        // be dereferenced.
        if (ps1 < 1) {
            continue;
        }
        const RateMinima& rate = minimaOf(PeriodsPerBit(*node.controller, base));
        std::optional<TieFigures> figures;
        // With 5 quanta of phase segment 1 and 3 of phase segment 2 the loop tries SJW 1 to 3.
        const int sjw_most = std::min({kVq824tLimits.sjw_max_tq, ps1, base.tseg2_tq});
        for (int sjw = 1; sjw <= sjw_most; ++sjw) {
            const Ratio df = *ToleranceOf(base.nb_tq(), ps1, base.tseg2_tq, sjw);
            // Once the partners' own tolerance is the smaller term, a larger SJW no longer raises
            // the value, and such ties are common enough to need the rules below.
            const Ratio value = Min(Ratio(2) * df + rate.smallest_m, rate.smallest_with_df);
            // A positive order means that this candidate replaces the leader; the first usable
            // candidate does so without a comparison.
            int order = leader ? Compare(value, leader->value) : 1;
            // A tie: the smaller spread, then the nearer sample point, then the larger SJW (a
            // later SJW of the leader's own setting has the same figures); else the earlier
            // setting stays.
            if (order == 0 && leader->proposal != place) {
                if (!figures) {
                    figures = tieFiguresOf(base);
                }
                if (!leader->figures) {
                    leader->figures = tieFiguresOf(leader->timing);
                }
                // The leader stands first in these comparisons, the reverse of the one for the
                // value, because here the smaller figure wins: leader 12.5 against candidate 5
                // gives a positive order.
                order = Compare(leader->figures->spread, figures->spread);
                if (order == 0) {
                    order = Compare(leader->figures->distance, figures->distance);
                }
            }
            // Within one setting the SJW counts upwards, so a later equal value always takes over
            // here.
            if (order == 0) {
                order = sjw - leader->timing.sjw_tq;
            }
            // An order of 0 leaves the leader in place, which is what makes the earlier setting in
            // the list win a complete tie.
            if (order > 0) {
                QuantaTiming timing = base;
                timing.sjw_tq = sjw;
                leader = Leader{place, timing, value, figures};
            }
        }
    }

    // The node's own ppm is the same for every candidate, so it is left out of the comparisons and
    // taken off here. A value of 0.006 with 100 ppm becomes 0.0059, or 5900 ppm.
    const auto slackPpm = [&](const Ratio& value) {
        return (value - own_ppm) * Ratio(kPerMillion);
    };
    // With no current slack, any leader is a gain; otherwise a gain of exactly the least amount is
    // enough.
    const bool gains =
        leader && (!current_smallest ||
                   slackPpm(leader->value) - *current_smallest >= Ratio(kBestSettingGainPpmLeast));
    BestSetting best;
    if (gains) {
        best.timing = leader->timing;
        best.smallest_slack_ppm = slackPpm(leader->value);
        if (current_smallest) {
            best.gain_ppm = *best.smallest_slack_ppm - *current_smallest;
        }
    } else {
        best.timing = node.timing;
        best.smallest_slack_ppm = current_smallest;
        if (current_smallest) {
            best.gain_ppm = Ratio(0);
        }
        best.current = true;
    }
    // Encoded from best.timing after both branches, so the register matches the timing reported
    // whether it is new or current.
    best.BTR = node.controller->codec->encode(best.timing, *node.controller).values[0];
    return best;
}

} // namespace

NodeFigures NodeFiguresOf(const ControllerLimits& controller, std::int64_t clock_hz,
                          const QuantaTiming& timing) {
    NodeFigures figures;
    // Periods times 10^9 over the clock gives nanoseconds: 4 periods at 16 MHz are 250 ns.
    figures.tq_ns = Ratio(
        static_cast<Int128>(PeriodsPerQuantum(controller, timing.brp)) * 1000000000, clock_hz);
    figures.nb_tq = timing.nb_tq();
    figures.rate_bd = Ratio(clock_hz, PeriodsPerBit(controller, timing));
    figures.sample_point_percent = SamplePointPercentOf<Ratio>(timing.tseg1_tq, figures.nb_tq);
    return figures;
}

// Following the header's formula, 16 quanta with ps1 5, ps2 2 and SJW 4 use an SJW of 2: min(2 /
// 412, 2 / 320) gives about 0.00485.
std::optional<Ratio> ToleranceOf(int nb_tq, int ps1_tq, int ps2_tq, int sjw_tq) {
    if (ps1_tq < 1) {
        return std::nullopt;
    }
    // A node resynchronises by no more than either phase segment, whatever its SJW says.
    return ToleranceFractionOf<Ratio>(nb_tq, ps1_tq, ps2_tq, std::min({sjw_tq, ps1_tq, ps2_tq}));
}

BusReport CheckBus(const Bus& bus) {
    RequireBounds(bus);
    const std::size_t count = bus.nodes.size();
    const Int128 nominal = bus.nominal_rate_bd;
    // The signal runs there and back, hence the 2: 40 m of cable is 2 * 5 * 40000 = 400000 ps.
    const Int128 cable_ps = 2 * kSignalPsPerMm * bus.length_mm;

    // The two largest delays, so that each node's longest round trip is found in one pass.
    std::optional<std::size_t> largest;
    // Needed for the node that has the largest delay itself. For delays 100, 300 and 200 the
    // second node's farthest is the third, and the farthest of the other two is the second.
    std::optional<std::size_t> second;
    for (std::size_t j = 0; j < count; ++j) {
        if (!largest || bus.nodes[j].delay_ps > bus.nodes[*largest].delay_ps) {
            second = largest;
            largest = j;
        } else if (!second || bus.nodes[j].delay_ps > bus.nodes[*second].delay_ps) {
            second = j;
        }
    }

    BusReport report;
    std::vector<NodeState> states(count);
    report.nodes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const BusNode& node = bus.nodes[i];
        NodeReport& out = report.nodes[i];
        NodeState& state = states[i];
        out.figures = NodeFiguresOf(*node.controller, node.clock_hz, node.timing);
        // Signed, so a slow node is negative: 20 MHz over 41 periods against 500000 Bd is about
        // -24390 ppm.
        out.error_ppm = (out.figures.rate_bd - Ratio(nominal)) * Ratio(kPerMillion, nominal);
        state.clock_hz = node.clock_hz;
        state.periods_per_bit = PeriodsPerBit(*node.controller, node.timing);
        out.farthest = largest == i ? second : largest;
        if (out.farthest) {
            state.round_trip_ps = cable_ps + node.delay_ps + bus.nodes[*out.farthest].delay_ps;
        }
        out.round_trip_ns = Ratio(state.round_trip_ps, kPsPerNs);
        // The input bounds keep the round trip at 3 * 10^9 ps or less: 10^9 for the cable and 10^9
        // for each delay. That is too much for 32 bits but fits the 64-bit cast.
        out.prop_seg_tq = PropagationQuanta(*node.controller, node.clock_hz, node.timing.brp,
                                            static_cast<std::int64_t>(state.round_trip_ps));
        out.ps1_tq = node.timing.tseg1_tq - out.prop_seg_tq;
        out.ps2_tq = node.timing.tseg2_tq;
        state.df = ToleranceOf(out.figures.nb_tq, out.ps1_tq, out.ps2_tq, node.timing.sjw_tq);
        // A broken rule fails the node but leaves its tolerance alone, so its pairs are still
        // judged on their figures.
        const std::optional<RuleBreach> breach = BreaksRules(node.timing, *node.controller);
        if (breach) {
            report.failures.push_back(
                {.kind = FindingKind::RuleBroken, .node = i, .other = i, .rule = *breach});
        }
        out.ok = state.df.has_value() && !breach;
        if (state.df) {
            out.tolerance_percent = *state.df * Ratio(100);
        } else {
            report.failures.push_back(
                {.kind = FindingKind::PropagationFails, .node = i, .other = *out.farthest});
        }
    }

    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = a + 1; b < count; ++b) {
            PairReport pair;
            pair.a = a;
            pair.b = b;
            const Ratio d = RateDifference(states[a], states[b], nominal);
            pair.rate_difference_ppm = d * Ratio(kPerMillion);
            // Without both tolerances the pair keeps ok = false and adds no failure of its own,
            // because the node's failed propagation is already listed.
            if (states[a].df && states[b].df) {
                // Tolerances of 0.005 and 0.004 with a rate difference of 0.001 leave 2 * 0.004 -
                // 0.001 = 0.007, a budget of 7000 ppm. Two oscillators of 100 ppm each reduce that
                // to a slack of 6800 ppm.
                const Ratio budget = Ratio(2) * Min(*states[a].df, *states[b].df) - d;
                pair.oscillator_budget_ppm = budget * Ratio(kPerMillion);
                pair.slack_ppm =
                    *pair.oscillator_budget_ppm - Ratio(bus.nodes[a].ppm + bus.nodes[b].ppm);
                pair.ok = pair.slack_ppm->num() >= 0;
                if (!pair.ok) {
                    report.failures.push_back({.kind = FindingKind::OscillatorsUncovered,
                                               .node = a,
                                               .other = b,
                                               .budget_ppm = *pair.oscillator_budget_ppm,
                                               .slack_ppm = *pair.slack_ppm});
                }
            }
            report.pairs.push_back(pair);
        }
    }
    // Two pairs without a slack compare as equal, which the sort needs for a consistent order, and
    // stability then keeps them in file order. The failures were recorded before this and are not
    // reordered.
    std::ranges::stable_sort(report.pairs, [](const PairReport& x, const PairReport& y) {
        if (!x.slack_ppm || !y.slack_ppm) {
            return !x.slack_ppm && y.slack_ppm;
        }
        return *x.slack_ppm < *y.slack_ppm;
    });

    // The nodes whose file leaves a figure out, each kind in one warning.
    const auto warnMissing = [&](FindingKind kind, bool BusNode::*given) {
        const auto first =
            std::ranges::find_if(bus.nodes, [&](const BusNode& node) { return !(node.*given); });
        if (first != bus.nodes.end()) {
            const auto at = static_cast<std::size_t>(first - bus.nodes.begin());
            report.warnings.push_back({.kind = kind, .node = at, .other = at});
        }
    };
    warnMissing(FindingKind::OscillatorToleranceMissing, &BusNode::ppm_given);
    warnMissing(FindingKind::DelayMissing, &BusNode::delay_given);

    if (count > 0) {
        // Among equal sample points minmax_element gives the first lowest but the last highest
        // node, which decides the nodes the warning names. The guard on count keeps the iterators
        // dereferenceable.
        const auto [lowest, highest] =
            std::ranges::minmax_element(report.nodes, [](const NodeReport& x, const NodeReport& y) {
                return x.figures.sample_point_percent < y.figures.sample_point_percent;
            });
        report.sample_point_spread_points =
            highest->figures.sample_point_percent - lowest->figures.sample_point_percent;
        if (report.sample_point_spread_points > Ratio(kSampleSpreadWarnedAbovePoints)) {
            const auto indexOf = [&](auto it) {
                return static_cast<std::size_t>(it - report.nodes.begin());
            };
            report.warnings.push_back({.kind = FindingKind::SamplePointsSpread,
                                       .node = indexOf(lowest),
                                       .other = indexOf(highest)});
        }
    }

    // Each node's smallest slack over its pairs, in one pass over them: the search below starts
    // from a VQ824T node's current one.
    std::vector<std::optional<Ratio>> smallest_slack(count);
    // Each slack counts for both of its nodes. A node that has no pair with a slack keeps an empty
    // entry.
    for (const PairReport& pair : report.pairs) {
        if (!pair.slack_ppm) {
            continue;
        }
        for (const std::size_t node : {pair.a, pair.b}) {
            if (!smallest_slack[node] || *pair.slack_ppm < *smallest_slack[node]) {
                smallest_slack[node] = pair.slack_ppm;
            }
        }
    }
    const SamplePointExtremes extremes = SamplePointExtremesOf(report.nodes);
    for (std::size_t i = 0; i < count; ++i) {
        // Compares addresses, so the node has to point at kVq824tLimits itself and not at an equal
        // copy.
        if (bus.nodes[i].controller == &kVq824tLimits) {
            const std::optional<Ratio> current =
                states[i].df ? smallest_slack[i] : std::optional<Ratio>();
            report.nodes[i].best =
                BestVq824tSetting(bus, i, states, report.nodes, extremes, current);
        }
    }

    // Warnings have no say in the result. A bus without nodes is ok, as all_of holds for an empty
    // range.
    report.ok = std::ranges::all_of(report.nodes, [](const NodeReport& n) { return n.ok; }) &&
                std::ranges::all_of(report.pairs, [](const PairReport& p) { return p.ok; });
    return report;
}

} // namespace vq::engine
