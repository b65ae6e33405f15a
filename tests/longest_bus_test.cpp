// The longest bus a setting serves, pinned by rows worked by hand. Each longest round trip is the
// largest propagation segment p (in quanta of NTseg1) at which phase segment 1 = NTseg1 - p still
// tolerates more than the rate's error, by min(min(ps1, ps2) / (2 * (13 * Nb - ps2)),
// SJW / (20 * Nb)) at the SJW of that split; the bus is (round trip / 2 - node delay) / 5 ns/m.
#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/longest_bus.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/words/details_texts.h"
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vq::engine::LongestRoundTrip;
using vq::engine::LongestRoundTripOf;
using vq::engine::ProposalDetails;
using vq::engine::SjwAtSplit;

// The listed line of `BTR` for `cpuMhz` and `baudBd`, with no propagation delay.
ProposalDetails Listed(double cpuMhz, double baudBd, int BTR) {
    const std::vector<ProposalDetails> lines = vq::engine::ListDetails({cpuMhz, baudBd});
    const auto line = std::ranges::find_if(
        lines, [BTR](const ProposalDetails& details) { return details.proposal.BTR == BTR; });
    if (line == lines.end()) {
        throw std::runtime_error("no such listed line");
    }
    return *line;
}

// tq of 11.0592 MHz with 2 clock periods per quantum: 2000 / 11.0592 ns.
constexpr double kTq11MHz = 2000.0 / 11.0592;

struct RoundTripCase {
    const char* name;
    double cpuMhz;
    double baudBd;
    int BTR;
    std::optional<int> propSegTq; // the longest propagation segment, none: no margin at 0
    double roundTripNs;
};

TEST(LongestRoundTrip, ListedSettingsAtTheirLargestSjw) {
    const RoundTripCase cases[] = {
        // Nb 16, tq 125 ns, NTseg1 13, ps2 2, exact: p 12 leaves ps1 1, SJW 1, 1 / 412 > 0.
        {"1C00 at 16 MHz, 500 kBd", 16, 500000, 0x1C00, 12, 1500},
        // NTseg1 10, ps2 5: p 9 leaves ps1 1, 1 / 406 > 0.
        {"4900 at 16 MHz, 500 kBd", 16, 500000, 0x4900, 9, 1125},
        // Nb 11, NTseg1 4, ps2 6, 502690.9 Bd is 0.538 % off: p 2 leaves ps1 2, SJW 2,
        // 2 / 274 = 0.730 %; p 3 leaves 1 / 274 = 0.365 %, less than the error.
        {"5300 at 11.0592 MHz, 500 kBd", 11.0592, 500000, 0x5300, 2, 2 * kTq11MHz},
        // p 1 leaves 2 / 274 = 0.730 % against the error of 6200 (Nb 11, NTseg1 3, ps2 7): 0.538 %.
        {"6200 at 11.0592 MHz, 500 kBd", 11.0592, 500000, 0x6200, 1, kTq11MHz},
        // 2.4 % off, 1 % tolerated with no bus at all.
        {"7A05 at 12.288 MHz, 50 kBd", 12.288, 50000, 0x7A05, std::nullopt, 0},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProposalDetails line = Listed(c.cpuMhz, c.baudBd, c.BTR);
        const std::optional<LongestRoundTrip> longest =
            LongestRoundTripOf(line.timing, line.figures, SjwAtSplit::Largest);
        ASSERT_EQ(longest.has_value(), c.propSegTq.has_value());
        if (longest) {
            EXPECT_EQ(longest->prop_seg_tq, *c.propSegTq);
            EXPECT_NEAR(longest->round_trip_ns, c.roundTripNs, 1e-9);
        }
    }
}

// A register as given keeps its own SJW at every split; without a wanted rate the error is 0.
TEST(LongestRoundTrip, ARegisterKeepsItsOwnSjw) {
    // 1C40, SJW 2: at p 12 ps1 is 1, min(1 / 412, 2 / 320) > 0.
    const vq::engine::BitTiming given = vq::engine::codecs::DecodeVq824tBtr(0x1C40, 16);
    const std::optional<LongestRoundTrip> alone =
        LongestRoundTripOf(given, vq::engine::FiguresOf(given, std::nullopt), SjwAtSplit::AsSet);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(alone->prop_seg_tq, 12);
    EXPECT_EQ(alone->round_trip_ns, 1500.0);
    // 5300 with SJW 1 tolerates 1 / 220 = 0.455 % at best, less than its error of 0.538 %;
    // at the largest SJW it holds 2 quanta (above).
    const vq::engine::BitTiming sjw1 = vq::engine::codecs::DecodeVq824tBtr(0x5300, 11.0592);
    EXPECT_FALSE(LongestRoundTripOf(sjw1, vq::engine::FiguresOf(sjw1, 500000), SjwAtSplit::AsSet));
    EXPECT_EQ(LongestRoundTripOf(sjw1, vq::engine::FiguresOf(sjw1, 500000), SjwAtSplit::Largest)
                  ->prop_seg_tq,
              2);
}

// The longest round trip agrees with the margin at every delay: up to it the margin is above 0,
// half a quantum beyond it there is none.
TEST(LongestRoundTrip, AgreesWithTheMarginOfEveryListedSetting) {
    for (const vq::engine::SearchInputs inputs : {vq::engine::SearchInputs{16, 500000},
                                                  {11.0592, 500000},
                                                  {12.288, 50000},
                                                  {20, 400000},
                                                  {7.3728, 115200},
                                                  {19.6608, 1000000},
                                                  {3.6864, 100000},
                                                  {1, 10000}}) {
        for (const vq::engine::Proposal& proposal : vq::engine::ListProposals(inputs)) {
            SCOPED_TRACE(std::to_string(inputs.CpuFreqValue) + " MHz, BTR " +
                         std::to_string(proposal.BTR));
            const ProposalDetails alone = vq::engine::DetailsOf(proposal, inputs);
            const std::optional<LongestRoundTrip> longest =
                LongestRoundTripOf(alone.timing, alone.figures, SjwAtSplit::Largest);
            const auto marginAt = [&](double t_prop_ns) {
                return vq::engine::DetailsOf(proposal, inputs, t_prop_ns).figures.margin_percent;
            };
            if (!longest) {
                EXPECT_LE(*marginAt(0), 0.0);
                continue;
            }
            EXPECT_GT(*marginAt(longest->round_trip_ns), 0.0);
            EXPECT_LE(marginAt(longest->round_trip_ns + alone.figures.tq_ns / 2).value_or(0), 0.0);
        }
    }
}

// A listed setting on a bus with a node delay.
struct OnABus {
    const char* name;
    double cpuMhz;
    double baudBd;
    int BTR;
    double nodeDelayNs;
};

TEST(LongestBus, RoundedDownToATenthOfAMetre) {
    struct Case {
        OnABus bus;
        std::optional<double> busM;
    };
    const Case cases[] = {
        // (1125 / 2 - 150) / 5 = 82.5 exactly, not 82.4.
        {{"4900 at 150 ns", 16, 500000, 0x4900, 150}, 82.5},
        {{"4900 without a node delay", 16, 500000, 0x4900, 0}, 112.5},
        // (180.845 - 100) / 5 = 16.169.
        {{"5300 at 100 ns", 11.0592, 500000, 0x5300, 100}, 16.1},
        {{"5300 at 180 ns", 11.0592, 500000, 0x5300, 180}, 0.1},
        // 2 * 181 ns is more than 361.69 ns.
        {{"5300 at 181 ns", 11.0592, 500000, 0x5300, 181}, std::nullopt},
        // Twice the node delay is the whole round trip: a bus of 0 m.
        {{"1C00 at 750 ns", 16, 500000, 0x1C00, 750}, 0.0},
        {{"1C00 at 751 ns", 16, 500000, 0x1C00, 751}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus.name);
        const ProposalDetails line = Listed(c.bus.cpuMhz, c.bus.baudBd, c.bus.BTR);
        const std::optional<LongestRoundTrip> longest =
            LongestRoundTripOf(line.timing, line.figures, SjwAtSplit::Largest);
        ASSERT_TRUE(longest.has_value());
        EXPECT_EQ(vq::engine::LongestBusM(line.timing, *longest, c.bus.nodeDelayNs), c.busM);
    }
    const ProposalDetails line = Listed(16, 500000, 0x4900);
    EXPECT_THROW(vq::engine::LongestBusM(line.timing, {9, 1125}, -1), vq::InvalidArgument);
}

TEST(LongestBus, InWordsForTheDetailsWindow) {
    struct Case {
        OnABus bus;
        std::string sentence;
    };
    const std::string holds = "At its largest SJW this setting holds a round trip of up to ";
    const Case cases[] = {
        {{"a bus at a node delay", 16, 500000, 0x4900, 150},
         holds + "1125\u00A0ns: 82.5\u00A0m at 150\u00A0ns per node."},
        {{"no node delay", 16, 500000, 0x1C00, 0}, holds + "1500\u00A0ns."},
        // 2 quanta of 180.845 ns, rounded down.
        {{"a round trip of a fraction of a ns", 11.0592, 500000, 0x5300, 100},
         holds + "361\u00A0ns: 16.1\u00A0m at 100\u00A0ns per node."},
        {{"not even two nodes", 11.0592, 500000, 0x5300, 200},
         holds + "361\u00A0ns: less than the 400\u00A0ns of two nodes of 200\u00A0ns alone."},
        {{"no margin at all", 12.288, 50000, 0x7A05, 150},
         "Even without a bus this setting keeps no margin."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus.name);
        EXPECT_EQ(vq::engine::LongestBusSentence(Listed(c.bus.cpuMhz, c.bus.baudBd, c.bus.BTR),
                                                 c.bus.nodeDelayNs),
                  c.sentence);
    }
}

} // namespace
