// What a listed register value means on a bus, and which of a list to take, pinned by worked
// examples. Each row of a worked example is one listed line, worked out by hand: the real sample
// point as (1 + NTseg1) of Nb quanta, the quanta of the bit (sync + propagation + phase 1 +
// phase 2), the largest SJW, and the tolerance as the fraction that wins in
// min(min(ps1, ps2) / (2 * (13 * Nb - ps2)), SJW / (20 * Nb)).
#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/choice.h"
#include "engine/controllers/controller_table.h"
#include "engine/words/details_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using vq::InvalidArgument;
using vq::engine::AtSjw;
using vq::engine::ChoiceOptions;
using vq::engine::DefaultSamplePointTargetPercent;
using vq::engine::ListDetails;
using vq::engine::ProposalDetails;
using vq::engine::Recommended;
using vq::engine::SearchInputs;

// Options that aim at `target` percent.
ChoiceOptions AimedAt(double target) {
    ChoiceOptions options;
    // Set, this target takes the place of the one that otherwise follows from the bit rate. The
    // other options keep their defaults.
    options.samplePointTargetPercent = target;
    return options;
}

// One row of a worked example. Rows are matched to the computed list by position, so the order in
// which they are written is part of what is checked.
struct ExpectedLine {
    std::uint16_t BTR;
    double samplePointPercent; // (1 + NTseg1) of Nb quanta, to 10 decimals
    int nb;
    // The delay in whole quanta, rounded up: 250 ns is 2 quanta of 125 ns, but 600 ns would be 3
    // quanta of 250 ns.
    int prop;
    // What the propagation segment leaves of time segment 1: 7600 has 7 quanta there, so a delay
    // of 2 quanta leaves 5.
    int ps1;
    int ps2;
    // In every row the smaller of the two phase segments, but at most 4: phase segments of 7 and 8
    // give 4, and 2 and 5 give 2.
    int sjwMax;
    // Written as 100 times the winning fraction and not as a decimal, so that it can be compared
    // almost to the last digit.
    double tolerancePercent;
    // Signed: positive when the real rate is above the wanted one, negative when it is below.
    double errorPercent;
};

// One pair of clock and bit rate with one delay, the whole list it must give, and the register
// value that must be recommended from that list under default options.
struct WorkedExample {
    const char* name;
    // The CPU clock in MHz, then the wanted bit rate in Bd.
    SearchInputs inputs;
    // The round trip in nanoseconds; 0 stands for no delay given.
    double t_prop_ns;
    std::vector<ExpectedLine> lines;
    std::uint16_t recommendedBTR;
};

// The rate errors of the worked examples: the real rate is the CPU clock / (2 * (BRP + 1) * Nb).
constexpr double kExact = 0.0;
constexpr double k11MHzFast = 0.5381818182;   // 11059200 / 22 = 502690.9 Bd for 500000 Bd
constexpr double k20MHzFast = 4.1666666667;   // 20000000 / 48 = 416666.7 Bd for 400000 Bd
constexpr double k20MHzSlow = -3.8461538462;  // 20000000 / 52 = 384615.4 Bd for 400000 Bd
constexpr double k4MHzSlow = -0.8888888889;   // 4460000 / 18 = 247777.8 Bd for 250000 Bd
constexpr double k0p9MHzFast = 2.2727272727;  // 900000 / 88 = 10227.3 Bd for 10000 Bd
constexpr double k0p9MHzSlow = -2.1739130435; // 900000 / 92 = 9782.6 Bd for 10000 Bd

// Rows go by ascending prescaler (the low byte of the register value) and, within one prescaler,
// by ascending sample point. Later tests pick lines by position from the lists for these inputs,
// such as [7] for 4101 at 16 MHz, so a change of this order reaches them too. To check a row, read
// 1C00 as prescaler 1, time segment 1 of 12 + 1 = 13 quanta and time segment 2 of 1 + 1 = 2, which
// with the sync quantum makes 16.
const std::vector<WorkedExample> kWorkedExamples{
    // All exact; 500000 Bd is not above 500000, so the target is 87.5 %, which 1C00 meets.
    {"At16MHz500000BdWithoutDelay",
     {16, 500000},
     0,
     {
         {0x7600, 50.0, 16, 0, 7, 8, 4, 100.0 * 4 / 320, kExact},   // 1 + 0 + 7 + 8
         {0x6700, 56.25, 16, 0, 8, 7, 4, 100.0 * 4 / 320, kExact},  // 1 + 0 + 8 + 7
         {0x5800, 62.5, 16, 0, 9, 6, 4, 100.0 * 4 / 320, kExact},   // 1 + 0 + 9 + 6
         {0x4900, 68.75, 16, 0, 10, 5, 4, 100.0 * 5 / 406, kExact}, // 1 + 0 + 10 + 5
         {0x3A00, 75.0, 16, 0, 11, 4, 4, 100.0 * 4 / 408, kExact},  // 1 + 0 + 11 + 4
         {0x2B00, 81.25, 16, 0, 12, 3, 3, 100.0 * 3 / 410, kExact}, // 1 + 0 + 12 + 3
         {0x1C00, 87.5, 16, 0, 13, 2, 2, 100.0 * 2 / 412, kExact},  // 1 + 0 + 13 + 2
         {0x4101, 37.5, 8, 0, 2, 5, 2, 100.0 * 2 / 198, kExact},    // 1 + 0 + 2 + 5
         {0x3201, 50.0, 8, 0, 3, 4, 3, 100.0 * 3 / 200, kExact},    // 1 + 0 + 3 + 4
         {0x2301, 62.5, 8, 0, 4, 3, 3, 100.0 * 3 / 202, kExact},    // 1 + 0 + 4 + 3
         {0x1401, 75.0, 8, 0, 5, 2, 2, 100.0 * 2 / 204, kExact},    // 1 + 0 + 5 + 2
     },
     0x1C00},
    // 250 ns is exactly 2 quanta of 125 ns (not 3) and exactly 1 of 250 ns.
    {"At16MHz500000BdWith250nsDelay",
     {16, 500000},
     250,
     {
         {0x7600, 50.0, 16, 2, 5, 8, 4, 100.0 * 5 / 400, kExact},   // 1 + 2 + 5 + 8
         {0x6700, 56.25, 16, 2, 6, 7, 4, 100.0 * 4 / 320, kExact},  // 1 + 2 + 6 + 7
         {0x5800, 62.5, 16, 2, 7, 6, 4, 100.0 * 4 / 320, kExact},   // 1 + 2 + 7 + 6
         {0x4900, 68.75, 16, 2, 8, 5, 4, 100.0 * 5 / 406, kExact},  // 1 + 2 + 8 + 5
         {0x3A00, 75.0, 16, 2, 9, 4, 4, 100.0 * 4 / 408, kExact},   // 1 + 2 + 9 + 4
         {0x2B00, 81.25, 16, 2, 10, 3, 3, 100.0 * 3 / 410, kExact}, // 1 + 2 + 10 + 3
         {0x1C00, 87.5, 16, 2, 11, 2, 2, 100.0 * 2 / 412, kExact},  // 1 + 2 + 11 + 2
         {0x4101, 37.5, 8, 1, 1, 5, 1, 100.0 * 1 / 198, kExact},    // 1 + 1 + 1 + 5
         {0x3201, 50.0, 8, 1, 2, 4, 2, 100.0 * 2 / 200, kExact},    // 1 + 1 + 2 + 4
         {0x2301, 62.5, 8, 1, 3, 3, 3, 100.0 * 3 / 202, kExact},    // 1 + 1 + 3 + 3
         {0x1401, 75.0, 8, 1, 4, 2, 2, 100.0 * 2 / 204, kExact},    // 1 + 1 + 4 + 2
     },
     0x1C00},
    // Every line 0.54 % fast; all margins positive, so the sample point nearest 87.5 % wins.
    {"At11_0592MHz500000Bd",
     {11.0592, 500000},
     0,
     {
         {0x7100, 27.2727272727, 11, 0, 2, 8, 2, 100.0 * 2 / 270, k11MHzFast}, // 1 + 0 + 2 + 8
         {0x6200, 36.3636363636, 11, 0, 3, 7, 3, 100.0 * 3 / 272, k11MHzFast}, // 1 + 0 + 3 + 7
         {0x5300, 45.4545454545, 11, 0, 4, 6, 4, 100.0 * 4 / 274, k11MHzFast}, // 1 + 0 + 4 + 6
         {0x4400, 54.5454545455, 11, 0, 5, 5, 4, 100.0 * 5 / 276, k11MHzFast}, // 1 + 0 + 5 + 5
         {0x3500, 63.6363636364, 11, 0, 6, 4, 4, 100.0 * 4 / 278, k11MHzFast}, // 1 + 0 + 6 + 4
         {0x2600, 72.7272727273, 11, 0, 7, 3, 3, 100.0 * 3 / 280, k11MHzFast}, // 1 + 0 + 7 + 3
         {0x1700, 81.8181818182, 11, 0, 8, 2, 2, 100.0 * 2 / 282, k11MHzFast}, // 1 + 0 + 8 + 2
     },
     0x1700},
    // One exact line; the others are about 4 % off, beyond any tolerance (negative margins).
    {"At20MHz400000Bd",
     {20, 400000},
     0,
     {
         {0x7F00, 68.0, 25, 0, 16, 8, 4, 100.0 * 4 / 500, kExact},              // 1 + 0 + 16 + 8
         {0x7201, 33.3333333333, 12, 0, 3, 8, 3, 100.0 * 3 / 296, k20MHzFast},  // 1 + 0 + 3 + 8
         {0x7301, 38.4615384615, 13, 0, 4, 8, 4, 100.0 * 4 / 322, k20MHzSlow},  // 1 + 0 + 4 + 8
         {0x5401, 50.0, 12, 0, 5, 6, 4, 100.0 * 5 / 300, k20MHzFast},           // 1 + 0 + 5 + 6
         {0x5501, 53.8461538462, 13, 0, 6, 6, 4, 100.0 * 4 / 260, k20MHzSlow},  // 1 + 0 + 6 + 6
         {0x3601, 66.6666666667, 12, 0, 7, 4, 4, 100.0 * 4 / 304, k20MHzFast},  // 1 + 0 + 7 + 4
         {0x3701, 69.2307692308, 13, 0, 8, 4, 4, 100.0 * 4 / 330, k20MHzSlow},  // 1 + 0 + 8 + 4
         {0x1801, 83.3333333333, 12, 0, 9, 2, 2, 100.0 * 2 / 308, k20MHzFast},  // 1 + 0 + 9 + 2
         {0x1901, 84.6153846154, 13, 0, 10, 2, 2, 100.0 * 2 / 334, k20MHzSlow}, // 1 + 0 + 10 + 2
         {0x4102, 37.5, 8, 0, 2, 5, 2, 100.0 * 2 / 198, k20MHzFast},            // 1 + 0 + 2 + 5
         {0x3202, 50.0, 8, 0, 3, 4, 3, 100.0 * 3 / 200, k20MHzFast},            // 1 + 0 + 3 + 4
         {0x2302, 62.5, 8, 0, 4, 3, 3, 100.0 * 3 / 202, k20MHzFast},            // 1 + 0 + 4 + 3
         {0x1402, 75.0, 8, 0, 5, 2, 2, 100.0 * 2 / 204, k20MHzFast},            // 1 + 0 + 5 + 2
     },
     0x7F00},
    // All 0.89 % slow. 1500 has the sample point nearest 87.5 % but a tolerance of 2/230 =
    // 0.870 %, a margin below 0, so 2400 (66.67 %) is taken.
    {"At4_46MHz250000Bd",
     {4.46, 250000},
     0,
     {
         {0x5100, 33.3333333333, 9, 0, 2, 6, 2, 100.0 * 2 / 222, k4MHzSlow}, // 1 + 0 + 2 + 6
         {0x4200, 44.4444444444, 9, 0, 3, 5, 3, 100.0 * 3 / 224, k4MHzSlow}, // 1 + 0 + 3 + 5
         {0x3300, 55.5555555556, 9, 0, 4, 4, 4, 100.0 * 4 / 226, k4MHzSlow}, // 1 + 0 + 4 + 4
         {0x2400, 66.6666666667, 9, 0, 5, 3, 3, 100.0 * 3 / 228, k4MHzSlow}, // 1 + 0 + 5 + 3
         {0x1500, 77.7777777778, 9, 0, 6, 2, 2, 100.0 * 2 / 230, k4MHzSlow}, // 1 + 0 + 6 + 2
     },
     0x2400},
    // Two prescalers give exact settings; 1B02 (13 of 15 quanta, 86.67 %) is nearest 87.5 %.
    {"At0_9MHz10000Bd",
     {0.9, 10000},
     0,
     {
         {0x7C01, 63.6363636364, 22, 0, 13, 8, 4, 100.0 * 4 / 440, k0p9MHzFast}, // 1 + 0 + 13 + 8
         {0x7D01, 65.2173913043, 23, 0, 14, 8, 4, 100.0 * 4 / 460, k0p9MHzSlow}, // 1 + 0 + 14 + 8
         {0x5E01, 72.7272727273, 22, 0, 15, 6, 4, 100.0 * 4 / 440, k0p9MHzFast}, // 1 + 0 + 15 + 6
         {0x5F01, 73.9130434783, 23, 0, 16, 6, 4, 100.0 * 4 / 460, k0p9MHzSlow}, // 1 + 0 + 16 + 6
         {0x7502, 46.6666666667, 15, 0, 6, 8, 4, 100.0 * 4 / 300, kExact},       // 1 + 0 + 6 + 8
         {0x6602, 53.3333333333, 15, 0, 7, 7, 4, 100.0 * 4 / 300, kExact},       // 1 + 0 + 7 + 7
         {0x5702, 60.0, 15, 0, 8, 6, 4, 100.0 * 4 / 300, kExact},                // 1 + 0 + 8 + 6
         {0x4802, 66.6666666667, 15, 0, 9, 5, 4, 100.0 * 5 / 380, kExact},       // 1 + 0 + 9 + 5
         {0x3902, 73.3333333333, 15, 0, 10, 4, 4, 100.0 * 4 / 382, kExact},      // 1 + 0 + 10 + 4
         {0x2A02, 80.0, 15, 0, 11, 3, 3, 100.0 * 3 / 384, kExact},               // 1 + 0 + 11 + 3
         {0x1B02, 86.6666666667, 15, 0, 12, 2, 2, 100.0 * 2 / 386, kExact},      // 1 + 0 + 12 + 2
         {0x7103, 27.2727272727, 11, 0, 2, 8, 2, 100.0 * 2 / 270, k0p9MHzFast},  // 1 + 0 + 2 + 8
         {0x6203, 36.3636363636, 11, 0, 3, 7, 3, 100.0 * 3 / 272, k0p9MHzFast},  // 1 + 0 + 3 + 7
         {0x5303, 45.4545454545, 11, 0, 4, 6, 4, 100.0 * 4 / 274, k0p9MHzFast},  // 1 + 0 + 4 + 6
         {0x4403, 54.5454545455, 11, 0, 5, 5, 4, 100.0 * 5 / 276, k0p9MHzFast},  // 1 + 0 + 5 + 5
         {0x3503, 63.6363636364, 11, 0, 6, 4, 4, 100.0 * 4 / 278, k0p9MHzFast},  // 1 + 0 + 6 + 4
         {0x2603, 72.7272727273, 11, 0, 7, 3, 3, 100.0 * 3 / 280, k0p9MHzFast},  // 1 + 0 + 7 + 3
         {0x1703, 81.8181818182, 11, 0, 8, 2, 2, 100.0 * 2 / 282, k0p9MHzFast},  // 1 + 0 + 8 + 2
         {0x5104, 33.3333333333, 9, 0, 2, 6, 2, 100.0 * 2 / 222, kExact},        // 1 + 0 + 2 + 6
         {0x4204, 44.4444444444, 9, 0, 3, 5, 3, 100.0 * 3 / 224, kExact},        // 1 + 0 + 3 + 5
         {0x3304, 55.5555555556, 9, 0, 4, 4, 4, 100.0 * 4 / 226, kExact},        // 1 + 0 + 4 + 4
         {0x2404, 66.6666666667, 9, 0, 5, 3, 3, 100.0 * 3 / 228, kExact},        // 1 + 0 + 5 + 3
         {0x1504, 77.7777777778, 9, 0, 6, 2, 2, 100.0 * 2 / 230, kExact},        // 1 + 0 + 6 + 2
     },
     0x1B02},
};

// Needs no state of its own; it only hands the test its example.
class WorkedExamples : public testing::TestWithParam<WorkedExample> {};

// Works out the full list for the example's inputs and delay, compares it row by row, and then
// lets Recommended choose from that same list.
TEST_P(WorkedExamples, EveryLineAndTheRecommendedOne) {
    const WorkedExample& example = GetParam();
    const std::vector<ProposalDetails> details = ListDetails(example.inputs, example.t_prop_ns);
    // Has to stop the test on a mismatch, because the loop uses one index for both lists and would
    // run past the end of a shorter expected one.
    ASSERT_EQ(details.size(), example.lines.size());
    for (std::size_t row = 0; row < details.size(); ++row) {
        const ProposalDetails& line = details[row];
        const ExpectedLine& expected = example.lines[row];
        // Names the row in every failure below. The row number is written before std::hex is set,
        // so it stays decimal while the register value is in hexadecimal.
        SCOPED_TRACE(testing::Message() << "line " << row << ", BTR " << std::hex << expected.BTR);
        EXPECT_EQ(line.proposal.BTR, expected.BTR);
        EXPECT_EQ(line.figures.nb_tq, expected.nb);
        // The expected values are written to 10 decimals, so their own rounding is at most 5e-11;
        // 1e-9 leaves room for that and still tells any two settings apart.
        EXPECT_NEAR(line.figures.sample_point_percent, expected.samplePointPercent, 1e-9);
        EXPECT_EQ(line.timing.prop_seg_tq, expected.prop);
        EXPECT_EQ(line.timing.phase_seg1_tq, expected.ps1);
        EXPECT_EQ(line.timing.phase_seg2_tq, expected.ps2);
        // Stops here for an unusable line, since such a line has no tolerance and the optional
        // read below would be empty.
        ASSERT_TRUE(line.usable());
        // ListDetails gives each line at the largest SJW its phase segments leave, although the
        // SJW bits of the listed register value are 0.
        EXPECT_EQ(line.timing.sjw_tq, expected.sjwMax);
        EXPECT_NEAR(*line.figures.rate_error_percent, expected.errorPercent, 1e-9);
        // Much tighter than the other comparisons, because the expected value is computed from its
        // fraction in double and carries no rounding by hand.
        EXPECT_NEAR(*line.figures.tolerance_percent, expected.tolerancePercent, 1e-12);
    }
    // Empty options leave the target to the bit rate. None of the examples is above 500000 Bd, so
    // the target is 87.5 % in all of them.
    const std::optional<std::size_t> recommended =
        Recommended(details, {}, example.inputs.BaudrateValue);
    // Checked before the index is used: Recommended gives no value when no line is usable.
    ASSERT_TRUE(recommended.has_value());
    EXPECT_EQ(details[*recommended].proposal.BTR, example.recommendedBTR);
}

// The example's name becomes part of the test's name, where GoogleTest takes only letters, digits
// and underscores and wants no name twice; hence At11_0592MHz and not a decimal point.
INSTANTIATE_TEST_SUITE_P(ByHand, WorkedExamples, testing::ValuesIn(kWorkedExamples),
                         [](const auto& info) { return std::string(info.param.name); });

// Compared for equality on purpose: the texts say "exactly" for such a rate, so a residue of
// rounding must not pass. Both prescalers divide out evenly: 16000000 / (2 * 1 * 16) and 16000000
// / (2 * 2 * 8) are both 500000.
TEST(ProposalDetails, AnExactRateIsExactlyZeroPercentOff) {
    for (const ProposalDetails& line : ListDetails({16, 500000})) {
        EXPECT_EQ(*line.figures.rate_error_percent, 0.0);
        EXPECT_EQ(line.figures.rate_bd, 500000.0);
    }
}

// The list divides by the wanted bit, 20000000 / (2 * 2 * 400000) = 12.5 quanta, which gives 4 /
// 12.5 = 32 %. The figures divide by the 12 quanta the register really makes, which gives 4 / 12 =
// 33.33 %.
TEST(ProposalDetails, RealSamplePointDiffersFromTheListsWhenTheRateIsNotExact) {
    // 7201 at 20 MHz: the list's SP= is 32.00 against the unrounded 12.5 quanta; the register
    // value has 12 whole quanta, 4 of them before the sample point.
    const ProposalDetails line = ListDetails({20, 400000})[1];
    // Guards the position: if the order of the list changes, the test stops here and does not
    // check the figures of another setting.
    ASSERT_EQ(line.proposal.BTR, 0x7201);
    EXPECT_DOUBLE_EQ(line.proposal.SP, 32.0);
    EXPECT_NEAR(line.figures.sample_point_percent, 33.3333333333, 1e-9);
}

// An unusable line stays in the list with its timing filled in, while everything that depends on
// an SJW is left empty or refused.
TEST(ProposalDetails, ADelayThatTakesAllOfPhaseOneLeavesNoSjwToleranceOrMargin) {
    // 600 ns is 2.4 quanta of 250 ns: 3 quanta, more than 4101's NTseg1 of 2.
    const std::vector<ProposalDetails> details = ListDetails({16, 500000}, 600);
    // The first of the lines with 250 ns quanta; the seven before it have 125 ns quanta.
    const ProposalDetails& line = details[7];
    ASSERT_EQ(line.proposal.BTR, 0x4101);
    EXPECT_EQ(line.timing.prop_seg_tq, 3);
    // 2 - 3 = -1: the shortfall is kept as a negative number and not cut off at 0.
    EXPECT_EQ(line.timing.phase_seg1_tq, -1);
    EXPECT_FALSE(line.usable());
    EXPECT_FALSE(line.figures.tolerance_percent.has_value());
    EXPECT_FALSE(line.figures.margin_percent.has_value());
    // Even an SJW of 1 is refused, because no phase segment 1 is left to shorten or lengthen.
    EXPECT_THROW(AtSjw(line, 1), InvalidArgument);
    EXPECT_THROW(vq::engine::CDefinitionText(line), InvalidArgument);
    // On a bus and against a host it is the register as listed, whose SJW bits 0 read 1 quantum.
    EXPECT_EQ(vq::engine::ToQuantaTiming(line.timing), (vq::engine::QuantaTiming{2, 2, 5, 1}));
}

// A delay of 0 is the smallest one accepted; it is the usual case in these tests.
TEST(ProposalDetails, ANegativeOrNonFiniteDelayIsRejected) {
    // Any listed proposal will do here, since it is the delay that must be refused.
    const vq::engine::Proposal proposal = vq::engine::ListProposals({16, 500000}).front();
    EXPECT_THROW(vq::engine::DetailsOf(proposal, {16, 500000}, -1), InvalidArgument);
    // 1.0 / 0.0 is positive infinity in IEEE arithmetic, a delay that no number of quanta could
    // cover.
    EXPECT_THROW(vq::engine::DetailsOf(proposal, {16, 500000}, 1.0 / 0.0), InvalidArgument);
}

// The SJW condition is SJW / (20 * 16) = SJW / 320. Even at SJW 4 that is 1.25 %, below the 1.75 %
// of the phase condition, so the tolerance grows in step with the SJW.
TEST(ProposalDetails, ToleranceAtEachSjw) {
    // 7600 at 16 MHz: Nb 16, ps1 7, ps2 8; the phase condition 7 / 400 holds from SJW 4 on.
    const ProposalDetails line = ListDetails({16, 500000}).front();
    // Each SJW is worked out from the same listed line, so the results do not depend on the order
    // of the calls.
    const auto toleranceAt = [&line](int sjw) {
        return *AtSjw(line, sjw).figures.tolerance_percent;
    };
    EXPECT_DOUBLE_EQ(toleranceAt(1), 100.0 * 1 / 320);
    EXPECT_DOUBLE_EQ(toleranceAt(3), 100.0 * 3 / 320);
    EXPECT_DOUBLE_EQ(toleranceAt(4), 100.0 * 4 / 320);
    // The rate is exact, so nothing is taken off and the margin equals the tolerance.
    EXPECT_DOUBLE_EQ(*AtSjw(line, 1).figures.margin_percent, 100.0 * 1 / 320);
    // The valid range is 1 to the line's largest SJW, which is 4 here; the values on both sides of
    // it are refused, not clamped.
    EXPECT_THROW(AtSjw(line, 0), InvalidArgument);
    EXPECT_THROW(AtSjw(line, 5), InvalidArgument);
    // 1C00: sjw_max 2.
    EXPECT_THROW(AtSjw(ListDetails({16, 500000})[6], 3), InvalidArgument);
}

// Covers both ways of having nothing to choose, a list of unusable lines and an empty list, and
// then an unusable line that would otherwise be the best match.
TEST(Recommended, UnusableEntriesAreNeverTaken) {
    // At 5000 ns every line's propagation segment outgrows its time segment 1.
    const std::vector<ProposalDetails> none = ListDetails({16, 500000}, 5000);
    // 5000 ns is 40 quanta of 125 ns or 20 of 250 ns, while time segment 1 has at most 13 and 5
    // quanta in this list.
    EXPECT_FALSE(Recommended(none, {}, 500000).has_value());
    EXPECT_FALSE(Recommended({}, {}, 500000).has_value());

    // 7600 and 3201 meet 50 %, but 875 ns is 7 quanta of 125 ns and 4 of 250 ns, more than
    // their NTseg1 of 7 and 3; 6700 (56.25 %) is the nearest usable one.
    const std::vector<ProposalDetails> details = ListDetails({16, 500000}, 875);
    // The two lines that meet the target must be unusable, or the choice below would prove nothing
    // about leaving them out.
    ASSERT_FALSE(details[0].usable());
    ASSERT_FALSE(details[8].usable());
    // 6700 has 8 quanta in time segment 1, so the 7 of the delay leave it 1 for phase segment 1,
    // and it is only 6.25 points away from the target.
    EXPECT_EQ(details[*Recommended(details, AimedAt(50), 500000)].proposal.BTR, 0x6700);
}

// The nearest sample point comes first, then the larger tolerance, then the earlier place in the
// list. All rates here are exact, so the rate error decides nothing.
TEST(Recommended, TieBreaksInOrder) {
    const std::vector<ProposalDetails> details = ListDetails({16, 500000});
    struct Case {
        const char* why;
        double target;
        std::uint16_t BTR;
    };
    // In the first case 7600 stands before 3201 in the list, so 3201 can win only if tolerance is
    // weighed before list order. In the second, 3A00 stands before 1401, and equal tolerances must
    // really count as equal for it to win.
    const Case cases[] = {
        {"7600 and 3201 both meet 50 %; 3201 tolerates more (1.5 % against 1.25 %)", 50, 0x3201},
        {"3A00 and 1401 both meet 75 % and tolerate 4/408 = 2/204: list order", 75, 0x3A00},
        {"only 2B00 meets 81.25 %", 81.25, 0x2B00},
    };
    for (const Case& c : cases) {
        // The target is given by AimedAt, so the bit rate passed along does not set it here.
        EXPECT_EQ(details[*Recommended(details, AimedAt(c.target), 500000)].proposal.BTR, c.BTR)
            << c.why;
    }
}

// When no line keeps a positive margin, the choice is made among all usable lines, by the size of
// the rate error first and regardless of its sign.
TEST(Recommended, WithoutAnyPositiveMarginTheSmallestErrorStillWins) {
    // 20 MHz / 400000 Bd without the exact line: every margin is below 0, and the 3.85 % slow
    // lines beat the 4.17 % fast ones; of them 1901 (84.62 %) is nearest 87.5 %.
    std::vector<ProposalDetails> details = ListDetails({20, 400000});
    // The first line is 7F00, the only exact one in this list; without it each remaining line is
    // off by more than it tolerates.
    details.erase(details.begin());
    EXPECT_EQ(details[*Recommended(details, {}, 400000)].proposal.BTR, 0x1901);
}

// The same list is judged three times, with only the minimum margin changed in between.
TEST(Recommended, AMinimumMarginNarrowsThePreferredSettings) {
    // 11.0592 MHz / 500000 Bd, all 0.538 % fast: 1700 (81.82 %) is nearest 87.5 % with a margin
    // of 2/282 - 0.538 = 0.171 %; 4400 (54.55 %) leaves 5/276 - 0.538 = 1.274 %, the most.
    const std::vector<ProposalDetails> details = ListDetails({11.0592, 500000});
    ChoiceOptions options;
    EXPECT_EQ(details[*Recommended(details, options, 500000)].proposal.BTR, 0x1700);
    // Only 4400 passes 1 %: the next best, 5300, leaves 4/274 - 0.538 = 0.922 %. The minimum thus
    // outweighs the sample point, which is 33 points from the target.
    options.minMarginPercent = 1.0;
    EXPECT_EQ(details[*Recommended(details, options, 500000)].proposal.BTR, 0x4400);
    // None leaves 2 %: the rule falls back to all usable settings, as without a positive margin.
    options.minMarginPercent = 2.0;
    // The result is the same as without a minimum: a demand that no line meets does not leave the
    // caller without a recommendation.
    EXPECT_EQ(details[*Recommended(details, options, 500000)].proposal.BTR, 0x1700);
}

// Each limit belongs to the lower band: exactly 800000 Bd still aims at 80 % and exactly 500000 Bd
// at 87.5 %, and the steps come 1 Bd above them.
TEST(DefaultSamplePointTarget, StepsAbove500000And800000Bd) {
    EXPECT_EQ(DefaultSamplePointTargetPercent(1000000), 75.0);
    EXPECT_EQ(DefaultSamplePointTargetPercent(800001), 75.0);
    EXPECT_EQ(DefaultSamplePointTargetPercent(800000), 80.0);
    EXPECT_EQ(DefaultSamplePointTargetPercent(500001), 80.0);
    EXPECT_EQ(DefaultSamplePointTargetPercent(500000), 87.5);
    EXPECT_EQ(DefaultSamplePointTargetPercent(10000), 87.5);
}

// At most two decimals, with zeros at the end of the fraction dropped but those before the point
// kept, as in 100.
TEST(DetailsTexts, TrimmedDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // -0.001 rounds to zero and must lose its minus sign too. 180.8449 is rounded once, to 180.84;
    // going by way of 180.845 would give 180.85. The double nearest to 0.005 lies slightly above
    // it, so it rounds up to 0.01.
    const Case cases[] = {{0, "0"},        {0.980392, "0.98"}, {1.25, "1.25"}, {1.5, "1.5"},
                          {125, "125"},    {-0.0193, "-0.02"}, {-0.001, "0"},  {180.8449, "180.84"},
                          {0.005, "0.01"}, {100, "100"}};
    for (const Case& c : cases) {
        EXPECT_EQ(vq::engine::TrimmedDecimalText(c.value), c.text) << c.value;
    }
}

TEST(DetailsTexts, RegisterValue) {
    // The listed 7600 with SJW 2: SJW - 1 = 1 stands in bits 6 and 7, which adds 0x40.
    EXPECT_EQ(vq::engine::RegisterHexText(0x7640), "0x7640");
}

// The details window's sentences for one listed line (found by its register value) on a bus,
// at an SJW (0: the largest the bus leaves). "~" stands for the no-break space that joins a
// number to its unit.
TEST(DetailsTexts, SentencesOfTheDetailsWindow) {
    // The inputs are those of ListDetails, in MHz, Bd and nanoseconds; the expected sentences are
    // in the order in which DetailsSentences holds them.
    struct Case {
        const char* name;
        double cpuMhz;
        double baudBd;
        int BTR;
        double t_prop_ns;
        int sjw;
        vq::engine::DetailsSentences expected;
    };
    // The four delays on 7600 cover the wording around its 7 quanta of time segment 1. 450 ns is
    // 3.6 quanta, so 4, which leaves 3 and a tolerance of 3/400 = 0.75 %; 100 ns takes 1 quantum,
    // in the singular; 875 ns takes all 7; 1000 ns wants 8. The 6,250 ppm beside the standard node
    // are twice its own 1/320 at SJW 1, the weaker side of each pair that has room.
    const Case cases[] = {
        {"exact rate, no delay given",
         16,
         500000,
         0x1C00,
         0,
         0,
         {"Real rate 500000~Bd: exactly the wanted 500000~Bd.",
          "Sample point 87.50~% of the bit, after 14 of 16 quanta, as the list's SP=87.50.",
          "16 quanta per bit, each 125~ns.",
          "No propagation delay given: the tolerance below is an upper bound for a real bus.",
          "At SJW 2 the oscillators may be \u00B10.49~% off; the rate is exact: a margin of "
          "0.49~%.",
          "Beside a standard 500000~Bd node (16 quanta, sample point 87.50~%, SJW 1) the "
          "two oscillators may together be 6,250~ppm off."}},
        {"propagation below time segment 1",
         16,
         500000,
         0x7600,
         450,
         0,
         {"Real rate 500000~Bd: exactly the wanted 500000~Bd.",
          "Sample point 50.00~% of the bit, after 8 of 16 quanta, as the list's SP=50.00.",
          "16 quanta per bit, each 125~ns.",
          "The round trip of 450~ns needs 4 quanta of time segment 1's 7, leaving 3 for phase "
          "segment 1.",
          "At SJW 3 the oscillators may be \u00B10.75~% off; the rate is exact: a margin of "
          "0.75~%.",
          "Beside a standard 500000~Bd node (16 quanta, sample point 87.50~%, SJW 1) the "
          "two oscillators may together be 6,250~ppm off."}},
        {"propagation of 1 quantum, SJW 1",
         16,
         500000,
         0x7600,
         100,
         1,
         {"Real rate 500000~Bd: exactly the wanted 500000~Bd.",
          "Sample point 50.00~% of the bit, after 8 of 16 quanta, as the list's SP=50.00.",
          "16 quanta per bit, each 125~ns.",
          "The round trip of 100~ns needs 1 quantum of time segment 1's 7, leaving 6 for phase "
          "segment 1.",
          "At SJW 1 the oscillators may be \u00B10.31~% off; the rate is exact: a margin of "
          "0.31~%.",
          "Beside a standard 500000~Bd node (16 quanta, sample point 87.50~%, SJW 1) the "
          "two oscillators may together be 6,250~ppm off."}},
        {"propagation equal to time segment 1",
         16,
         500000,
         0x7600,
         875,
         0,
         {"Real rate 500000~Bd: exactly the wanted 500000~Bd.",
          "Sample point 50.00~% of the bit, after 8 of 16 quanta, as the list's SP=50.00.",
          "16 quanta per bit, each 125~ns.",
          "The round trip of 875~ns needs 7 quanta, all of time segment 1, leaving none for "
          "phase segment 1: this setting cannot serve this bus.",
          "No phase segment 1 is left, so there is no SJW and no tolerance.",
          "Without a tolerance there is no room beside a standard 500000~Bd node "
          "either."}},
        {"propagation above time segment 1",
         16,
         500000,
         0x7600,
         1000,
         0,
         {"Real rate 500000~Bd: exactly the wanted 500000~Bd.",
          "Sample point 50.00~% of the bit, after 8 of 16 quanta, as the list's SP=50.00.",
          "16 quanta per bit, each 125~ns.",
          "The round trip of 1000~ns needs 8 quanta; time segment 1 has only 7: this setting "
          "cannot serve this bus.",
          "No phase segment 1 is left, so there is no SJW and no tolerance.",
          "Without a tolerance there is no room beside a standard 500000~Bd node "
          "either."}},
        {"negative margin, list SP apart",
         20,
         400000,
         0x7201,
         0,
         0,
         {"Real rate 416667~Bd: 4.17~% above the wanted 400000~Bd.",
          "Sample point 33.33~% of the bit, after 4 of 12 quanta; the list's SP=32.00 is taken "
          "against the wanted bit of 12.50 quanta.",
          "12 quanta per bit, each 200~ns.",
          "No propagation delay given: the tolerance below is an upper bound for a real bus.",
          "At SJW 3 the oscillators may be \u00B11.01~% off; the rate is 4.17~% off, more than "
          "the 1.01~% it tolerates: no margin.",
          "+4.17~% off: more than the 0.63~% that it and a standard 400000~Bd node can "
          "absorb together, even with perfect oscillators."}},
        {"25 quanta",
         20,
         400000,
         0x7F00,
         0,
         0,
         {"Real rate 400000~Bd: exactly the wanted 400000~Bd.",
          "Sample point 68.00~% of the bit, after 17 of 25 quanta, as the list's SP=68.00.",
          "25 quanta per bit, each 100~ns.",
          "No propagation delay given: the tolerance below is an upper bound for a real bus.",
          "At SJW 4 the oscillators may be \u00B10.80~% off; the rate is exact: a margin of "
          "0.80~%.",
          "Beside a standard 400000~Bd node (16 quanta, sample point 87.50~%, SJW 1) the "
          "two oscillators may together be 6,250~ppm off."}},
    };
    // Takes its text by value and changes the copy. The no-break space is two bytes in UTF-8 and
    // contains no "~", so searching from the start each time still comes to an end.
    const auto spaced = [](std::string text) {
        for (std::size_t at; (at = text.find('~')) != std::string::npos;) {
            text.replace(at, 1, "\u00A0");
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a variable because the search below returns an iterator into it.
        const std::vector<ProposalDetails> lines = ListDetails({c.cpuMhz, c.baudBd}, c.t_prop_ns);
        const auto line = std::ranges::find_if(
            lines, [&](const ProposalDetails& d) { return d.proposal.BTR == c.BTR; });
        // Must end the test if the register value is not in the list, since the iterator is
        // dereferenced next.
        ASSERT_NE(line, lines.end());
        // An unusable line is taken as listed, because AtSjw throws for it whatever the SJW.
        const ProposalDetails details = c.sjw == 0 || !line->usable() ? *line : AtSjw(*line, c.sjw);
        const vq::engine::DetailsSentences got = vq::engine::DetailsSentencesOf(details);
        // Compared sentence by sentence, so that a failure shows which one differs.
        EXPECT_EQ(got.rate, spaced(c.expected.rate));
        EXPECT_EQ(got.sample_point, spaced(c.expected.sample_point));
        EXPECT_EQ(got.quanta, spaced(c.expected.quanta));
        EXPECT_EQ(got.propagation, spaced(c.expected.propagation));
        EXPECT_EQ(got.tolerance, spaced(c.expected.tolerance));
        EXPECT_EQ(got.reference, spaced(c.expected.reference));
    }
    // Like TrimmedDecimalText it drops the minus sign of a value that rounds to zero, but it keeps
    // both decimals.
    EXPECT_EQ(vq::engine::PercentText(-0.001), "0.00\u00A0%");
}

// The PC adapter's match in words, beside its registers, as the details window shows it.
TEST(DetailsTexts, HostMatchInWords) {
    using vq::engine::FindController;
    using vq::engine::MatchHost;
    // Unlike the tests above, this one counts in whole units: clocks in Hz and the delay in
    // picoseconds.
    struct Case {
        const char* name;
        const char* host;
        // The clock that the host's prescaler divides directly: 8000000 / (1 * 16) = 500000 Bd,
        // where the VQ824T divides its CPU clock by 2 first.
        std::int64_t host_clock_hz;
        // The CPU clock in Hz, then prescaler, time segment 1, time segment 2 and SJW in quanta;
        // {1, 13, 2, 2} is 1C40.
        vq::engine::Vq824tSetting vq824t;
        std::int64_t nominal_bd;
        std::int64_t prop_delay_ps;
        // Empty when the controller has no register form here, and also when no setting comes near
        // enough to the rate.
        const char* registers;
        const char* sentence;
    };
    // The room for a pair is twice the smaller tolerance, less the distance of the rates: two
    // settings like 1C40 give 2 * 2/412 = 9,709 ppm. In the case beyond 1 %, the VQ824T runs at
    // 20000000 / (2 * 2 * 12) = 416667 Bd, and 8 MHz / 19 = 421053 Bd is the nearest, 1.05 %
    // above. In the last case 1700 ns need 14 quanta of 125 ns where time segment 1 has 13; the
    // registers are still given, but no ppm figure.
    const Case cases[] = {
        {"1C40 at 16 MHz, an SJA1000 at 8 MHz",
         "sja1000",
         8000000,
         {16000000, {1, 13, 2, 2}},
         500000,
         0,
         "BTR0=40 BTR1=1C",
         "The two oscillators may together be 9,709~ppm off (the host's rate is exact, its "
         "sample point 87.50~%)."},
        // 11059200 / (2 * 11): 5382 ppm fast; phase segment 2 of 2 leaves the MCP251x SJW 1
        // (its data sheet wants phase segment 2 above SJW), so its own SJW condition, 1/220,
        // decides: 2/220 less 5382 ppm leaves 3709 ppm.
        {"an MCP251x a little fast",
         "mcp251x",
         11059200,
         {16000000, {1, 13, 2, 2}},
         500000,
         0,
         "CNF1=01 CNF2=9B CNF3=01",
         "The two oscillators may together be 3,709~ppm off (the host's rate is 5,382~ppm "
         "above, its sample point 81.82~%)."},
        {"no register form",
         "bxcan",
         48000000,
         {16000000, {1, 13, 2, 2}},
         500000,
         0,
         "",
         "The two oscillators may together be 9,709~ppm off (the host's rate is exact, its "
         "sample point 87.50~%)."},
        {"not within 1 %",
         "sja1000",
         8000000,
         {20000000, {2, 3, 8, 3}},
         400000,
         0,
         "",
         "A sja1000 at 8~MHz comes no nearer than 1.05~% to the VQ824T's rate: more than 1~%, "
         "so no command is offered."},
        {"a delay that leaves no phase segment 1",
         "sja1000",
         8000000,
         {16000000, {1, 13, 2, 2}},
         500000,
         1700000,
         "BTR0=00 BTR1=1C",
         "This propagation delay leaves no phase segment 1 on one of the two: they cannot share "
         "this bus (the host's rate is exact, its sample point 87.50~%)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result of FindController is dereferenced directly, so each case must name a
        // controller that it knows.
        const vq::engine::HostMatch match = MatchHost(*FindController(c.host), c.host_clock_hz,
                                                      c.vq824t, c.nominal_bd, c.prop_delay_ps);
        std::string sentence = c.sentence;
        // The same replacement as for the window's sentences; the registers' text needs none, as
        // it holds no number with a unit.
        for (std::size_t at; (at = sentence.find('~')) != std::string::npos;) {
            sentence.replace(at, 1, "\u00A0");
        }
        EXPECT_EQ(vq::engine::HostRegistersText(match), c.registers);
        EXPECT_EQ(vq::engine::HostBudgetSentence(match), sentence);
    }
}

// Pins the text that is pasted into a C program, the line breaks included, for an exact rate, an
// inexact one and one whose margin is used up.
TEST(DetailsTexts, PasteReadyC) {
    const std::vector<ProposalDetails> at16 = ListDetails({16, 500000});
    // 7600 at SJW 2 becomes 7640, split into the low byte 40 and the high byte 76. The tolerance
    // is 2/320 = 0.625 %, shown as 0.63, and with an exact rate the margin is the same.
    EXPECT_EQ(
        vq::engine::CDefinitionText(AtSjw(at16[0], 2)),
        "/* VQ824T CAN bit timing at 16 MHz: 500000 Bd (0 % off 500000 Bd), sample point "
        "50.00 %,\n"
        "   Nb 16, Tq 125 ns, SJW 2, oscillator tolerance +/-0.63 %,\n"
        "   margin 0.63 %,\n   propagation delay assumed 0 ns (an upper bound for a real bus) */\n"
        "#define VQ824T_CAN_BTR 0x7640u\n"
        "#define VQ824T_CAN_BTR_LOW 0x40u  /* bits 0-7: SJW and BRP */\n"
        "#define VQ824T_CAN_BTR_HIGH 0x76u /* bits 8-15: time segments */\n");
    // A delay given, and a margin that the rate's error narrows.
    const std::vector<ProposalDetails> at11 = ListDetails({11.0592, 500000}, 180);
    // One quantum is 2 / 11.0592 MHz = 180.84 ns, so the delay of 180 ns fits into 1 quantum and
    // leaves 7 of 1700's 8. Phase segment 2 still decides: 2/282 = 0.71 %, less 0.54 % for the
    // rate, leaves 0.17 %. A delay that is given also drops the words about an upper bound.
    EXPECT_EQ(vq::engine::CDefinitionText(AtSjw(at11[6], 2)),
              "/* VQ824T CAN bit timing at 11.0592 MHz: 502691 Bd (0.54 % off 500000 Bd), sample "
              "point 81.82 %,\n"
              "   Nb 11, Tq 180.84 ns, SJW 2, oscillator tolerance +/-0.71 %,\n"
              "   margin 0.17 %,\n   propagation delay assumed 180 ns */\n"
              "#define VQ824T_CAN_BTR 0x1740u\n"
              "#define VQ824T_CAN_BTR_LOW 0x40u  /* bits 0-7: SJW and BRP */\n"
              "#define VQ824T_CAN_BTR_HIGH 0x17u /* bits 8-15: time segments */\n");
    const std::vector<ProposalDetails> at4 = ListDetails({4.46, 250000});
    // The line is 1500, whose 2/230 = 0.870 % falls short of the rate error of 0.889 % by 0.019 %.
    const std::string noMargin = vq::engine::CDefinitionText(AtSjw(at4[4], 2));
    // Only the part with the margin is looked for, as the rest of the text is pinned by the two
    // cases above; a failure prints the whole text.
    EXPECT_NE(noMargin.find("   margin -0.02 % (NO MARGIN: the rate's error uses up the "
                            "tolerance),\n   propagation delay assumed 0 ns (an upper bound for a "
                            "real bus) */\n"),
              std::string::npos)
        << noMargin;
}

} // namespace
