// The controllers' limits, the bit-timing value's figures and the register codec, against the
// register layout and figures worked out by hand.
#include "engine/codecs/vq824t_btr.h"
#include "engine/model/btr_register.h"
#include "engine/model/controllers.h"
#include "engine/model/timing.h"
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using vq::InvalidArgument;
using vq::engine::BitTiming;
using vq::engine::BitTimingFigures;
using vq::engine::FiguresOf;
using vq::engine::kVq824tLimits;
using vq::engine::codecs::DecodeVq824tBtr;
using vq::engine::codecs::EncodeVq824tBtr;

// The VQ824T's row against its register layout, through the register codec: each quantity's
// range is the range its field takes (the time segments' smallest of 2 quanta aside, which the
// fields could hold as 1), and every value in it is a setting. Starting from the setting with
// every quantity at its smallest (0x1100), the quantity at the row's largest fills its field to
// the last bit, and one beyond either end of the row does not encode.
TEST(Vq824tLimits, EachRangeIsTheRangeOfItsRegisterField) {
    using vq::engine::ControllerLimits;
    // One quantity: its range, the register bits it fills and the member of BitTiming that carries
    // it, so that one loop can try all four.
    struct Row {
        const char* quantity;
        int smallest;
        int largest;
        std::uint16_t field;
        int BitTiming::*member;
    };
    const ControllerLimits& limits = kVq824tLimits;
    // Time segment 1 goes in through phase_seg1_tq, which is the whole of it while the propagation
    // segment is 0.
    const Row rows[] = {
        {"prescaler", limits.brp_min, limits.brp_max, vq::engine::kBtrBrpMask,
         &BitTiming::prescaler},
        {"sjw", 1, limits.sjw_max_tq, vq::engine::kBtrSjwMask, &BitTiming::sjw_tq},
        {"tseg1", limits.tseg1_min_tq, limits.tseg1_max_tq, vq::engine::kBtrNTseg1Mask,
         &BitTiming::phase_seg1_tq},
        {"tseg2", limits.tseg2_min_tq, limits.tseg2_max_tq, vq::engine::kBtrNTseg2Mask,
         &BitTiming::phase_seg2_tq},
    };
    // Each field holds its quantity less 1: time segments of 2 put a 1 in bits 14 to 12 and in
    // bits 11 to 8, and a prescaler and SJW of 1 give 0, which makes 0x1100.
    const BitTiming smallest{
        &limits, 16, limits.brp_min, 0, limits.tseg1_min_tq, limits.tseg2_min_tq, 1};
    ASSERT_EQ(EncodeVq824tBtr(smallest), 0x1100);
    std::uint16_t fields = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.quantity);
        BitTiming timing = smallest;
        timing.*row.member = row.largest;
        // The largest prescaler, 64, gives 0x113F and the largest SJW, 4, gives 0x11C0. That SJW
        // encodes beside phase segments of 2 quanta: the codec holds it to its own range and does
        // not compare it with them.
        EXPECT_EQ(EncodeVq824tBtr(timing), (0x1100 & ~row.field) | row.field);
        for (int value = row.smallest; value <= row.largest; ++value) {
            timing.*row.member = value;
            EXPECT_EQ(DecodeVq824tBtr(EncodeVq824tBtr(timing), 16).*row.member, value);
        }
        // The other quantities are still at their smallest, so a refusal can only come from this
        // one.
        for (const int beyond : {row.smallest - 1, row.largest + 1}) {
            timing.*row.member = beyond;
            EXPECT_THROW((void)EncodeVq824tBtr(timing), InvalidArgument) << beyond;
        }
        fields |= row.field;
    }
    // The four fields and the reserved bit make up the register.
    EXPECT_EQ(fields | vq::engine::kBtrReservedMask, 0xFFFF);
    // The field holds every prescaler of the range.
    EXPECT_EQ(limits.brp_inc, 1);
}

// The expected figures stand in this order: quantum, quanta per bit, rate, sample point, rate
// error, tolerance, margin. The last three may be absent.
struct FiguresCase {
    const char* name;
    BitTiming timing;
    std::optional<double> wanted_rate_bd;
    BitTimingFigures expected;
};

// Fills in the values unchecked, so that a case can hold a phase segment of -1 or an SJW of 0.
BitTiming Vq824t(double clock_mhz, int prescaler, int prop, int ps1, int ps2, int sjw) {
    return {&kVq824tLimits, clock_mhz, prescaler, prop, ps1, ps2, sjw};
}

// Worked by hand: tq = 2 * prescaler / CPU clock; Nb = 1 + prop + ps1 + ps2; rate = 1 / (Nb * tq);
// sample point after 1 + prop + ps1 quanta; tolerance the smaller of
// min(ps1, ps2) / (2 * (13 * Nb - ps2)) and sjw / (20 * Nb).
const FiguresCase kFiguresCases[] = {
    {"7600 at 16 MHz, SJW 4: the jump condition 4 / 320 wins",
     Vq824t(16, 1, 0, 7, 8, 4),
     500000,
     {125, 16, 500000, 50, 0.0, 1.25, 1.25}},
    {"7600 at 16 MHz, 2 quanta of propagation: the phase condition 5 / 400 wins",
     Vq824t(16, 1, 2, 5, 8, 4),
     500000,
     {125, 16, 500000, 50, 0.0, 1.25, 1.25}},
    {"1C00 at 16 MHz, SJW 2: 2 / 412",
     Vq824t(16, 1, 0, 13, 2, 2),
     500000,
     {125, 16, 500000, 87.5, 0.0, 100.0 * 2 / 412, 100.0 * 2 / 412}},
    {"7F3F at 20 MHz, 25 quanta of 6.4 us: 6250 Bd",
     Vq824t(20, 64, 0, 16, 8, 4),
     6250,
     {6400, 25, 6250, 68, 0.0, 0.8, 0.8}},
    {"7201 at 20 MHz wanted 400000 Bd: 12 quanta of 200 ns, 4.1667 % fast",
     Vq824t(20, 2, 0, 3, 8, 3),
     400000,
     {200, 12, 20e6 / 48, 100.0 * 4 / 12, 100.0 / 24, 100.0 * 3 / 296,
      100.0 * 3 / 296 - 100.0 / 24}},
    {"no wanted rate: no error, no margin",
     Vq824t(16, 1, 0, 7, 8, 4),
     std::nullopt,
     {125, 16, 500000, 50, std::nullopt, 1.25, std::nullopt}},
    {"no phase segment 1 left: no tolerance",
     Vq824t(16, 2, 3, -1, 5, 0),
     500000,
     {250, 8, 500000, 37.5, 0.0, std::nullopt, std::nullopt}},
};

// A missing wanted rate or phase segment must give no figure rather than 0, so presence is
// compared before the value. The margin is the tolerance less the size of the error and can be
// negative: in the 7201 row 1.0135 - 4.1667 = -3.1532 %.
TEST(FiguresOf, WorkedByHand) {
    for (const FiguresCase& c : kFiguresCases) {
        SCOPED_TRACE(c.name);
        const BitTimingFigures figures = FiguresOf(c.timing, c.wanted_rate_bd);
        EXPECT_DOUBLE_EQ(figures.tq_ns, c.expected.tq_ns);
        EXPECT_EQ(figures.nb_tq, c.expected.nb_tq);
        EXPECT_DOUBLE_EQ(figures.rate_bd, c.expected.rate_bd);
        EXPECT_DOUBLE_EQ(figures.sample_point_percent, c.expected.sample_point_percent);
        ASSERT_EQ(figures.rate_error_percent.has_value(),
                  c.expected.rate_error_percent.has_value());
        if (figures.rate_error_percent) {
            // The error and the margin come from subtractions, which can leave more rounding than
            // EXPECT_DOUBLE_EQ allows, so these two get an absolute bound.
            EXPECT_NEAR(*figures.rate_error_percent, *c.expected.rate_error_percent, 1e-12);
        }
        ASSERT_EQ(figures.tolerance_percent.has_value(), c.expected.tolerance_percent.has_value());
        if (figures.tolerance_percent) {
            EXPECT_DOUBLE_EQ(*figures.tolerance_percent, *c.expected.tolerance_percent);
        }
        ASSERT_EQ(figures.margin_percent.has_value(), c.expected.margin_percent.has_value());
        if (figures.margin_percent) {
            EXPECT_NEAR(*figures.margin_percent, *c.expected.margin_percent, 1e-12);
        }
    }
}

// The delay is rounded up to whole quanta, which move from phase 1 to the propagation segment: 251
// / 125 = 2.008 takes 3 of 7 and leaves 4. The SJW is then the smallest of 4, phase 1 and phase 2,
// or 0 when phase 1 is used up.
TEST(SplitForDelay, TakesWholeQuantaOfTimeSegmentOneAndTheLargestSjwLeft) {
    struct Case {
        const char* name;
        BitTiming listed;
        double t_prop_ns;
        int prop, ps1, sjw;
    };
    // A delay too long for the setting does not throw; phase 1 goes negative, for which FiguresOf
    // gives no tolerance. The propagation segment stops at the length of the bit: 3000 ns would be
    // 12 quanta of 250 ns, but the bit has 1 + 2 + 5 = 8, and 2 - 8 = -6.
    const Case cases[] = {
        {"no delay", Vq824t(16, 1, 0, 7, 8, 0), 0, 0, 7, 4},
        {"250 ns is exactly 2 quanta of 125 ns", Vq824t(16, 1, 0, 7, 8, 0), 250, 2, 5, 4},
        {"251 ns needs a third", Vq824t(16, 1, 0, 7, 8, 0), 251, 3, 4, 4},
        {"phase 2 of 2 quanta caps the SJW", Vq824t(16, 1, 0, 13, 2, 0), 0, 0, 13, 2},
        {"phase 1 of 1 quantum caps the SJW", Vq824t(16, 2, 0, 2, 5, 0), 250, 1, 1, 1},
        {"600 ns takes more than time segment 1", Vq824t(16, 2, 0, 2, 5, 0), 600, 3, -1, 0},
        {"a round trip longer than the bit takes the whole bit", Vq824t(16, 2, 0, 2, 5, 0), 3000, 8,
         -6, 0},
    };
    for (const Case& c : cases) {
        const BitTiming split = vq::engine::SplitForDelay(c.listed, c.t_prop_ns);
        EXPECT_EQ(split.prop_seg_tq, c.prop) << c.name;
        EXPECT_EQ(split.phase_seg1_tq, c.ps1) << c.name;
        EXPECT_EQ(split.sjw_tq, c.sjw) << c.name;
    }
    // A negative or infinite delay is refused, unlike one that is merely too long.
    EXPECT_THROW(vq::engine::SplitForDelay(Vq824t(16, 1, 0, 7, 8, 0), -1), InvalidArgument);
    EXPECT_THROW(vq::engine::SplitForDelay(Vq824t(16, 1, 0, 7, 8, 0), 1.0 / 0.0), InvalidArgument);
}

// The shorter phase segment bounds the SJW, so 3 is refused beside a phase 2 of 2 quanta. With
// phase 1 at -1 nothing fits, not even 1.
TEST(WithSjw, TakesOneUpToTheLargestTheSettingAllows) {
    EXPECT_EQ(vq::engine::WithSjw(Vq824t(16, 1, 0, 13, 2, 2), 1).sjw_tq, 1);
    EXPECT_THROW(vq::engine::WithSjw(Vq824t(16, 1, 0, 13, 2, 2), 3), InvalidArgument);
    EXPECT_THROW(vq::engine::WithSjw(Vq824t(16, 1, 0, 13, 2, 2), 0), InvalidArgument);
    EXPECT_THROW(vq::engine::WithSjw(Vq824t(16, 2, 3, -1, 5, 0), 1), InvalidArgument);
}

// The bus and the node delay both count twice: 2 * 40 m * 5 ns = 400 ns, and 2 * 150 ns more makes
// 700 ns.
TEST(RoundTripDelay, TwiceTheBusAtFiveNanosecondsPerMetrePlusTheNodes) {
    EXPECT_EQ(vq::engine::RoundTripDelayNs(0, 0), 0.0);
    EXPECT_EQ(vq::engine::RoundTripDelayNs(40, 0), 400.0);
    EXPECT_EQ(vq::engine::RoundTripDelayNs(40, 150), 700.0);
}

TEST(Vq824tBtrCodec, EncodesAndDecodesEverySjwAndSegment) {
    struct Case {
        const char* name;
        BitTiming timing;
        std::uint16_t BTR;
    };
    // In 0x7640 the time segments of 8 and 7 quanta stand as 7 and 6, and the SJW of 2 as a 1 in
    // bits 7 and 6. A prescaler of 2 puts a 1 in the low six bits, as in 0x1101.
    const Case cases[] = {
        {"start value, SJW 1", Vq824t(16, 1, 0, 7, 8, 1), 0x7600},
        {"start value, SJW 2", Vq824t(16, 1, 0, 7, 8, 2), 0x7640},
        {"1C00 with SJW 2", Vq824t(16, 1, 0, 13, 2, 2), 0x1C40},
        {"largest of every field", Vq824t(20, 64, 0, 16, 8, 4), 0x7FFF},
        {"smallest segments, prescaler 2", Vq824t(16, 2, 0, 2, 2, 1), 0x1101},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeVq824tBtr(c.timing), c.BTR) << c.name;
        // The register does not hold the clock, so the caller has to give it.
        const BitTiming decoded = DecodeVq824tBtr(c.BTR, c.timing.clock_mhz);
        EXPECT_EQ(decoded.controller, &kVq824tLimits) << c.name;
        EXPECT_EQ(decoded.clock_mhz, c.timing.clock_mhz) << c.name;
        EXPECT_EQ(decoded.prescaler, c.timing.prescaler) << c.name;
        // The register loses the split of time segment 1: decoding puts all of it in phase 1.
        EXPECT_EQ(decoded.prop_seg_tq, 0) << c.name;
        EXPECT_EQ(decoded.phase_seg1_tq, c.timing.phase_seg1_tq) << c.name;
        EXPECT_EQ(decoded.phase_seg2_tq, c.timing.phase_seg2_tq) << c.name;
        EXPECT_EQ(decoded.sjw_tq, c.timing.sjw_tq) << c.name;
    }
    // Propagation and phase 1 share time segment 1.
    EXPECT_EQ(EncodeVq824tBtr(Vq824t(16, 1, 2, 5, 8, 2)), 0x7640);
}

TEST(Vq824tBtrCodec, RefusesWhatTheModuleCannotTake) {
    // Each setting has one quantity just outside its range: prescaler 0 and 65, time segment 1 of
    // 1 and 17, time segment 2 of 1 and 9, SJW 0 and 5.
    const BitTiming outside[] = {
        Vq824t(16, 0, 0, 7, 8, 1),  Vq824t(16, 65, 0, 7, 8, 1), Vq824t(16, 1, 0, 1, 8, 1),
        Vq824t(16, 1, 0, 17, 8, 1), Vq824t(16, 1, 0, 7, 1, 1),  Vq824t(16, 1, 0, 7, 9, 1),
        Vq824t(16, 1, 0, 7, 8, 0),  Vq824t(16, 1, 0, 7, 8, 5),
    };
    for (const BitTiming& timing : outside) {
        EXPECT_THROW((void)EncodeVq824tBtr(timing), InvalidArgument)
            << timing.prescaler << " " << timing.tseg1_tq() << " " << timing.phase_seg2_tq << " "
            << timing.sjw_tq;
    }
    // The same quantities encode as 0x7600 for the VQ824T, so only the other controller's limits
    // can cause the refusal.
    constexpr vq::engine::ControllerLimits kOther{"other", 1, 16, 1, 8, 4, 1, 64, 1, 1};
    BitTiming other = Vq824t(16, 1, 0, 7, 8, 1);
    other.controller = &kOther;
    EXPECT_THROW((void)EncodeVq824tBtr(other), InvalidArgument);

    // Bit 15, and time segments of 1 quantum.
    for (const std::uint16_t BTR : {0x8000 | 0x7600, 0x7000, 0x0600}) {
        // In 0x7000 the field of time segment 1 is 0, in 0x0600 that of time segment 2, and a
        // field of 0 means 1 quantum.
        EXPECT_THROW((void)DecodeVq824tBtr(static_cast<std::uint16_t>(BTR), 16), InvalidArgument)
            << std::hex << BTR;
    }
}

} // namespace
