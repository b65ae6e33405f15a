// The clock finder: which clock serves a set of rates best, and the clocks of a range.
#include "engine/analysis/clock_finder.h"

#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using vq::InvalidArgument;
using vq::engine::ChoiceOptions;
using vq::engine::ChooseSetting;
using vq::engine::ClockFit;
using vq::engine::ClockRange;
using vq::engine::RankClocks;

std::vector<double> ClocksOf(const std::vector<ClockFit>& fits) {
    std::vector<double> clocks;
    for (const ClockFit& fit : fits) {
        clocks.push_back(fit.CpuFreqValue);
    }
    return clocks;
}

TEST(ClockFinder, RanksClocksThatServeEveryRateFirstThenByTheSmallestReferenceBudget) {
    // 20 and 16 MHz reach 500000 and 400000 Bd exactly (40 and 50 system clocks per bit at
    // 20 MHz, 32 and 40 at 16 MHz); 11.0592 MHz misses both (0.54 % fast at 500000 Bd); 1 MHz
    // reaches neither. Equal clocks keep the order they were given in.
    const std::vector<double> clocks{1, 11.0592, 20, 16};
    const std::vector<double> rates{500000, 400000};
    const std::vector<ClockFit> fits = RankClocks(clocks, rates, {});
    EXPECT_EQ(ClocksOf(fits), (std::vector<double>{20, 16, 11.0592, 1}));

    EXPECT_TRUE(fits[0].servesEveryRate);
    EXPECT_EQ(fits[0].soundRates, 2);
    EXPECT_EQ(fits[0].largestErrorPercent, 0.0);
    // 20 MHz: 2F00 at 500000 Bd and 7F00 at 400000 Bd; 16 MHz: 1C00 (13 + 2 quanta) at 500000 Bd.
    // Each tolerates more than the standard node's 1 / 320, so both leave 2 * 3125 ppm.
    EXPECT_DOUBLE_EQ(fits[0].smallestReferenceBudgetPpm, 6250);
    EXPECT_DOUBLE_EQ(fits[1].smallestReferenceBudgetPpm, 6250);
    // 11.0592 MHz: 0.54 % fast at 500000 Bd leaves 6250 - 5382 ppm; at 400000 Bd its 14
    // quanta are 1.26 % slow, more than a standard node leaves.
    EXPECT_EQ(fits[2].soundRates, 1);
    EXPECT_LT(fits[2].smallestReferenceBudgetPpm, 0);
    ASSERT_EQ(fits[0].rates.size(), 2u);
    EXPECT_EQ(fits[0].rates[1].BaudrateValue, 400000);
    EXPECT_EQ(fits[0].rates[1].setting->proposal.BTR, 0x7F00); // 25 quanta of 100 ns

    EXPECT_GT(fits[2].largestErrorPercent, 0.5);
    EXPECT_FALSE(fits[3].servesEveryRate);
    EXPECT_TRUE(std::isinf(fits[3].largestErrorPercent));
    EXPECT_EQ(fits[3].soundRates, 0);
    EXPECT_EQ(fits[3].smallestReferenceBudgetPpm, -std::numeric_limits<double>::infinity());
    EXPECT_FALSE(fits[3].rates[0].anyShown);
    EXPECT_FALSE(fits[3].rates[0].setting);
}

TEST(ClockFinder, TheRatesOfTierOneComeBeforeTheSmallestReferenceBudget) {
    // The nine standard rates. 16 MHz serves all nine exactly. 18 and 20 MHz serve eight; at
    // 800000 Bd 18 MHz takes 11 quanta of 111.1 ns (818182 Bd, +2.27 %) and 20 MHz 13 of 100 ns
    // (769231 Bd, -3.85 %), each more than the 2 * 0.5 % a standard 800000 Bd node leaves.
    // 19.6608 MHz serves only four, though its worst rate is less off than 20 MHz's.
    const std::vector<double> clocks{19.6608, 20, 18, 16};
    const std::vector<ClockFit> fits = RankClocks(clocks, vq::engine::kStandardBaudRates, {});
    EXPECT_EQ(ClocksOf(fits), (std::vector<double>{16, 18, 20, 19.6608}));
    EXPECT_EQ(fits[0].soundRates, 9);
    EXPECT_EQ(fits[1].soundRates, 8);
    EXPECT_EQ(fits[2].soundRates, 8);
    EXPECT_EQ(fits[3].soundRates, 4);
    EXPECT_NEAR(fits[1].smallestReferenceBudgetPpm, 1e4 * (1.0 - 100.0 * (9e6 / 11 - 8e5) / 8e5),
                1e-6);
    EXPECT_NEAR(fits[2].smallestReferenceBudgetPpm, 1e4 * (1.0 - 100.0 * (8e5 - 1e7 / 13) / 8e5),
                1e-6);
    EXPECT_GT(fits[3].smallestReferenceBudgetPpm, fits[2].smallestReferenceBudgetPpm);
    const auto& at800k = fits[2].rates[7];
    EXPECT_EQ(at800k.tier, vq::engine::Tier::NoMargin);
    EXPECT_TRUE(at800k.belowReference);
}

TEST(ClockFinder, TheMinimumMarginCountsThroughTierOneAndEqualClocksKeepListOrder) {
    // Both exact. 8 MHz takes 1C01 at 125000 Bd (Nb 16, ps2 2): 2 / 412 = 0.49 %; 10 MHz takes
    // 2F00 and 2F01 (Nb 20, ps2 3): 3 / 514 = 0.58 % at both rates. Both tolerate more than a
    // standard node, so both leave the same 6250 ppm and keep list order.
    const std::vector<double> clocks{8, 10};
    const std::vector<double> rates{500000, 125000};
    EXPECT_EQ(ClocksOf(RankClocks(clocks, rates, {})), (std::vector<double>{8, 10}));

    // A minimum margin of 0.5 % moves 8 MHz at 125000 Bd to 2B01 (Nb 16, ps2 3): 3 / 410 =
    // 0.73 %, while 10 MHz keeps its settings; both serve every rate.
    ChoiceOptions options;
    options.minMarginPercent = 0.5;
    std::vector<ClockFit> fits = RankClocks(clocks, rates, options);
    EXPECT_EQ(ClocksOf(fits), (std::vector<double>{8, 10}));
    EXPECT_TRUE(fits[0].servesEveryRate);
    EXPECT_TRUE(fits[1].servesEveryRate);
    EXPECT_EQ(fits[0].rates[1].setting->proposal.BTR, 0x2B01);

    // No setting tolerates 5 %: neither serves, and 8 MHz's 1C01 at 125000 Bd is of tier 2.
    options.minMarginPercent = 5;
    fits = RankClocks(clocks, rates, options);
    EXPECT_FALSE(fits[0].servesEveryRate);
    EXPECT_FALSE(fits[1].servesEveryRate);
    EXPECT_EQ(fits[0].soundRates, 0);
    EXPECT_EQ(fits[0].rates[1].tier, vq::engine::Tier::BelowMinMargin);

    // Oscillators of 3125 ppm each leave no room beside a standard node below 500 kBd: every
    // rate falls to tier 3 and 8 MHz keeps its settings.
    options = {};
    options.oscillatorPpm = 3125;
    fits = RankClocks(clocks, rates, options);
    EXPECT_EQ(fits[0].soundRates, 0);
    EXPECT_TRUE(fits[0].rates[1].belowReference);
    EXPECT_EQ(fits[0].rates[1].setting->proposal.BTR, 0x1C01);
}

TEST(ClockFinder, TheLargestErrorFilterAndTheDelayShapeTheChoice) {
    // 20 MHz / 400000 Bd lists one exact line and others about 4 % off.
    ChoiceOptions strict;
    strict.maxErrorPercent = 1.0;
    EXPECT_TRUE(ChooseSetting({20, 400000}, strict).anyShown);
    strict.maxErrorPercent = 0.0;
    EXPECT_EQ(ChooseSetting({20, 400000}, strict).setting->proposal.BTR, 0x7F00);
    // 11.0592 MHz / 500000 Bd: every line 0.54 % off, none within 0.5 %.
    strict.maxErrorPercent = 0.5;
    EXPECT_FALSE(ChooseSetting({11.0592, 500000}, strict).anyShown);

    // A delay longer than time segment 1 of every line leaves nothing usable.
    ChoiceOptions longBus;
    longBus.t_prop_ns = 100000;
    const auto choice = ChooseSetting({16, 500000}, longBus);
    EXPECT_TRUE(choice.anyShown);
    EXPECT_FALSE(choice.setting);
}

TEST(ClockFinder, RangeHoldsFromPlusStepMultiplesAndItsEnd) {
    const std::vector<double> tenths = ClockRange(1, 2, 0.1);
    ASSERT_EQ(tenths.size(), 11u);
    for (std::size_t index = 0; index + 1 < tenths.size(); ++index) {
        EXPECT_EQ(tenths[index], 1 + static_cast<double>(index) * 0.1) << index;
    }
    EXPECT_EQ(tenths.back(), 2.0);

    // 0.1 + 2 * 0.1 is 0.30000000000000004 in double: the end is TO itself.
    EXPECT_EQ(ClockRange(0.1, 0.3, 0.1), (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(ClockRange(16, 16, 1), (std::vector<double>{16}));
    // TO off the grid is not included.
    EXPECT_EQ(ClockRange(1, 2.5, 1), (std::vector<double>{1, 2}));
    EXPECT_EQ(ClockRange(0.001, 20, 0.001).size(), 20000u);

    EXPECT_THROW(ClockRange(1, 2, 0), InvalidArgument);
    EXPECT_THROW(ClockRange(1, 2, -1), InvalidArgument);
    EXPECT_THROW(ClockRange(2, 1, 0.1), InvalidArgument);
    EXPECT_THROW(ClockRange(0, 20, 1e-9), InvalidArgument);
    EXPECT_THROW(ClockRange(0, 20, std::nan("")), InvalidArgument);

    // The most clocks a range holds are the most choices for one rate; two rates are too many.
    const std::vector<double> most = ClockRange(0.0001, 20, 0.0001);
    EXPECT_EQ(most.size(), static_cast<std::size_t>(vq::engine::kMostClockChoices));
    const double twoRates[] = {500000, 1000000};
    EXPECT_THROW(RankClocks(most, twoRates, {}), InvalidArgument);
}

} // namespace
