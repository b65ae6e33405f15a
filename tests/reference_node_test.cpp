// The reference node a setting will meet on a typical bus, its budget, and the tiers of the
// recommendation that rest on it; each row worked by hand.
#include "engine/analysis/choice.h"
#include "engine/analysis/reference_node.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using vq::engine::BitTimingFigures;
using vq::engine::Choice;
using vq::engine::ChoiceOptions;
using vq::engine::ReferenceBudgetPpm;
using vq::engine::Tier;

// Three bands of rate have bits of 16, 10 and 8 quanta. Phase 2 stays at 2 quanta and the SJW at
// 1, so the tolerance grows only because the bit gets shorter.
TEST(ReferenceNode, BandsAndTheirTolerances) {
    // 1 / (20 * nb): the SJW of 1 decides, since min(ps1, ps2) / (2 * (13 * nb - 2)) is larger.
    struct Case {
        double rate_bd;
        int nb_tq;
        int tseg1_tq;
        double tolerancePercent;
    };
    // The rates lie on both sides of each band edge: 500000 and 800000 Bd still belong to the
    // slower band, and 1 Bd more takes the next. At 16 quanta the two conditions give 1 / 320 =
    // 0.3125 % and 2 / 412 = 0.485 %, so the first decides.
    const Case cases[] = {
        {10000, 16, 13, 0.3125}, {500000, 16, 13, 0.3125}, {500001, 10, 7, 0.5},
        {800000, 10, 7, 0.5},    {800001, 8, 5, 0.625},    {1000000, 8, 5, 0.625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate_bd);
        const vq::engine::ReferenceNode node = vq::engine::ReferenceNodeAt(c.rate_bd);
        EXPECT_EQ(node.nb_tq, c.nb_tq);
        EXPECT_EQ(node.tseg1_tq, c.tseg1_tq);
        EXPECT_EQ(node.phase_seg2_tq, 2);
        EXPECT_EQ(node.sjw_tq, 1);
        EXPECT_DOUBLE_EQ(vq::engine::ReferenceTolerancePercent(c.rate_bd), c.tolerancePercent);
    }
    // The shortest bit, 8 quanta, tolerates the most: 1 / 160.
    EXPECT_DOUBLE_EQ(vq::engine::LargestReferenceTolerancePercent(), 0.625);
}

// In percent, the budget is twice the smaller tolerance less the size of the rate error, and 1e4
// turns it into ppm: 2 * 0.3125 - 0.1 = 0.525 % is 5250 ppm.
TEST(ReferenceNode, BudgetIsTwiceTheSmallerToleranceLessTheError) {
    struct Case {
        const char* why;
        std::optional<double> tolerancePercent;
        std::optional<double> errorPercent; // none: no wanted rate
        double rate_bd;                     // wanted, else the setting's own
        std::optional<double> budgetPpm;
    };
    // The 800000 Bd row comes to about -28462 ppm: an error larger than the tolerances allow gives
    // a negative budget, not an absent one.
    const Case cases[] = {
        {"the standard node's 0.3125 % decides", 1.0, 0.0, 500000, 6250},
        {"the setting's own 0.2 % decides", 0.2, 0.0, 500000, 4000},
        {"the error counts whatever its sign", 1.0, -0.1, 500000, 5250},
        {"800000 Bd: 2 * 0.5 % less 3.85 %", 1.0, -100.0 * 3 / 78, 800000,
         1e4 * (1.0 - 100.0 * 3 / 78)},
        {"1 MBd: 2 * 0.625 % less 0.1 %", 1.0, 0.1, 1000000, 11500},
        {"no wanted rate: the real rate's band, no error", 1.0, std::nullopt, 1000000, 12500},
        {"no wanted rate at 500000 Bd", 1.0, std::nullopt, 500000, 6250},
        {"no tolerance, no budget", std::nullopt, 0.0, 500000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        BitTimingFigures figures;
        figures.rate_bd = c.rate_bd;
        figures.tolerance_percent = c.tolerancePercent;
        figures.rate_error_percent = c.errorPercent;
        // A case has a wanted rate just where it has an error, and that rate equals the setting's
        // own, so rate_bd picks the band either way.
        const std::optional<double> wanted =
            c.errorPercent ? std::optional<double>(c.rate_bd) : std::nullopt;
        const std::optional<double> budget = ReferenceBudgetPpm(figures, wanted);
        ASSERT_EQ(budget.has_value(), c.budgetPpm.has_value());
        if (budget) {
            EXPECT_NEAR(*budget, *c.budgetPpm, 1e-9);
        }
    }
}

// The recommended setting's tier and flags for one pair; the register value as listed (SJW bits 0).
TEST(Recommended, TheFirstTierWithASettingDecides) {
    struct Case {
        const char* why;
        double cpuMhz;
        double baudBd;
        ChoiceOptions options;
        std::uint16_t BTR;
        Tier tier;
        bool belowMinMargin;
        bool belowReference;
        double budgetPpm;
    };
    // A margin or sample point of 0 means that none was asked for; the oscillator's ppm and the
    // delay go in as they are, 0 included.
    const auto options = [](double minMargin, double ppm, double samplePoint, double delay) {
        ChoiceOptions made;
        made.minMarginPercent = minMargin > 0 ? std::optional(minMargin) : std::nullopt;
        made.oscillatorPpm = ppm;
        made.samplePointTargetPercent = samplePoint > 0 ? std::optional(samplePoint) : std::nullopt;
        made.t_prop_ns = delay;
        return made;
    };
    // 11.0592 MHz / 500000 Bd: every line 11 quanta of 2/11.0592 us, 0.538 % fast.
    const double fast11 = 100.0 * (11.0592e6 / 2 / 11 - 500000) / 500000;
    // 12.288 MHz / 50000 Bd: 44CA is 11 quanta of 11 clock pairs, 1.55 % fast; every other line
    // is more off than it tolerates.
    const double fast12 = 100.0 * (12.288e6 / 2 / 121 - 50000) / 50000;
    // The budget must hold twice the oscillator's ppm: in the last two rows 2 * 2450 = 4900 fits
    // into 1e6 / 204 = 4901.96, and 2 * 2451 = 4902 just does not. In the row that asks for a
    // margin of 2 %, 0x1700 tolerates 2 / 282 = 0.709 % and is 0.538 % fast, which leaves 0.171 %.
    const Case cases[] = {
        {"exact, tolerating more than a standard node: tier 1",
         16,
         500000,
         {},
         0x1C00,
         Tier::Sound,
         false,
         false,
         6250},
        {"none leaves a margin of 2 %: tier 2, the nearest sample point", 11.0592, 500000,
         options(2, 0, 0, 0), 0x1700, Tier::BelowMinMargin, true, false, 6250 - 1e4 * fast11},
        {"--ppm 400: 868 ppm is room for 2 * 400", 11.0592, 500000, options(0, 400, 0, 0), 0x1700,
         Tier::Sound, false, false, 6250 - 1e4 * fast11},
        {"--ppm 500: no room for 2 * 500, tier 3, the same setting", 11.0592, 500000,
         options(0, 500, 0, 0), 0x1700, Tier::BelowReference, false, true, 6250 - 1e4 * fast11},
        {"12.288 MHz / 50000 Bd: the one margin, but 1.55 % off: tier 3",
         12.288,
         50000,
         {},
         0x440A,
         Tier::BelowReference,
         false,
         true,
         6250 - 1e4 * fast12},
        {"12.288 MHz / 100000 Bd: 2.4 % off every line, 1B03 at 86.67 %: tier 4",
         12.288,
         100000,
         {},
         0x1B03,
         Tier::NoMargin,
         false,
         true,
         6250 - 1e4 * 2.4},
        // Aimed at 75 % over 1250 ns: 3A00 keeps ps1 1 of 11 (10 quanta of 125 ns), so SJW 1
        // and 1 / (2 * (13 * 16 - 4)): 4902 ppm; 2B00 (81.25 %) keeps ps1 2, ps2 3: 6250 ppm.
        {"--ppm 2450 leaves 3A00 room", 16, 500000, options(0, 2450, 75, 1250), 0x3A00, Tier::Sound,
         false, false, 1e6 / 204},
        {"--ppm 2451 moves to 2B00", 16, 500000, options(0, 2451, 75, 1250), 0x2B00, Tier::Sound,
         false, false, 6250},
    };
    // One Choice serves all the rows, so a flag that Choose left standing from the row before
    // would show: belowMinMargin is true in the second row and must be false again in the third.
    Choice choice;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        vq::engine::Choose({c.cpuMhz, c.baudBd}, c.options, choice);
        ASSERT_TRUE(choice.recommended.has_value());
        // The recommendation is an index into shown, not a setting of its own, hence the assertion
        // before it is used.
        const vq::engine::ProposalDetails& recommended = choice.shown[*choice.recommended];
        EXPECT_EQ(recommended.proposal.BTR, c.BTR);
        EXPECT_EQ(choice.tier, c.tier);
        // Judged by itself, the setting must get the same tier that Choose reported for it.
        EXPECT_EQ(vq::engine::TierOf(recommended, c.options), c.tier);
        EXPECT_EQ(choice.belowMinMargin, c.belowMinMargin);
        EXPECT_EQ(choice.belowReference, c.belowReference);
        EXPECT_EQ(choice.oscillatorPpm, c.options.oscillatorPpm);
        EXPECT_NEAR(*ReferenceBudgetPpm(recommended.figures, c.baudBd), c.budgetPpm, 1e-6);
    }
}

} // namespace
