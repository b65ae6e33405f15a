// The controller table, the register codecs of other controllers, the bus check and the host
// match, against cases worked out by hand.
#include "engine/analysis/bus.h"
#include "engine/analysis/host_match.h"
#include "engine/codecs/ip_link.h"
#include "engine/codecs/mcp251x_cnf.h"
#include "engine/codecs/networkd_can.h"
#include "engine/codecs/pcan_basic_word.h"
#include "engine/codecs/python_can_timing.h"
#include "engine/codecs/register_codec.h"
#include "engine/codecs/sja1000_btr.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/controllers/controller_table.h"
#include "engine/model/ratio.h"
#include "engine/search/result_texts.h"
#include "engine/words/bus_texts.h"
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vq::engine;
using codecs::kMcp251xCnfCodec;
using codecs::kSja1000BtrCodec;
using codecs::RegisterValues;
using vq::InvalidArgument;

// Each of `findings` as its kind's name and its sentence: "propagation: gateway: the ...".
std::vector<std::string> Texts(const Bus& bus, const BusReport& report,
                               const std::vector<BusFinding>& findings) {
    std::vector<std::string> texts;
    for (const BusFinding& finding : findings) {
        texts.push_back(std::string(FindingKindName(finding.kind)) + ": " +
                        FindingText(bus, report, finding, TextSurface::CommandLine));
    }
    return texts;
}

// Checks the timing engine against figures worked out by hand: controller limits, register codecs,
// the check of a whole bus, and the search for a host setting that matches a VQ824T. Helpers
// decode register values into nodes, the nodes form a bus, and CheckBus or MatchHost turns it into
// budgets, warnings and commands. Expected results are mostly exact Ratio fractions, so they are
// compared for equality without a tolerance. Row returns a reference to the table's own entry, so
// addresses can be compared, and throws on an unknown name so that a typing slip is reported by
// name instead of following a null pointer.
const ControllerLimits& Row(const char* name) {
    const ControllerLimits* row = FindController(name);
    if (row == nullptr) {
        throw std::logic_error(std::string("no controller ") + name);
    }
    return *row;
}

// The rows as the Linux drivers publish them (tseg1, tseg2, sjw max, brp and its step), found
// under their own names and their kernel names; a kernel name that several rows share finds the
// first of them.
TEST(ControllerTable, RowsAreTheDriversLimits) {
    struct Case {
        const char* name;
        const char* kernel;
        int t1min, t1max, t2min, t2max, sjw, brpmin, brpmax, brpinc;
    };
    const Case cases[] = {
        {"sja1000", "sja1000", 1, 16, 1, 8, 4, 1, 64, 1},
        {"mcp251x", "mcp251x", 3, 16, 2, 8, 4, 1, 64, 1},
        {"bxcan", "bxcan", 1, 16, 1, 8, 4, 1, 1024, 1},
        {"c_can", "c_can", 2, 16, 1, 8, 4, 1, 1024, 1},
        {"flexcan", "flexcan", 4, 16, 2, 8, 4, 1, 256, 1},
        {"at91", "at91_can", 4, 16, 2, 8, 4, 2, 128, 1},
        {"mscan", "mscan", 4, 16, 2, 8, 4, 1, 64, 1},
        {"ti_hecc", "ti_hecc", 1, 16, 1, 8, 4, 1, 256, 1},
        {"rcar_can", "rcar_can", 4, 16, 2, 8, 4, 1, 1024, 1},
        {"cc770", "cc770", 1, 16, 1, 8, 4, 1, 64, 1},
        {"xilinx_can", "xilinx_can", 1, 16, 1, 8, 4, 1, 256, 1},
        {"sun4i_can", "sun4i_can", 1, 16, 1, 8, 4, 1, 64, 1},
        {"hi311x", "hi3110", 2, 16, 2, 8, 4, 1, 64, 1},
        {"mcp251xfd", "mcp251xfd", 2, 256, 1, 128, 128, 1, 256, 1},
        {"m_can-3.0", "m_can", 2, 64, 1, 16, 16, 1, 1024, 1},
        {"m_can-3.1", "m_can", 2, 256, 2, 128, 128, 1, 512, 1},
        {"flexcan-fd", "flexcan", 2, 96, 2, 32, 16, 1, 1024, 1},
        {"xilinx_canfd-1.0", "xilinx_can", 1, 64, 1, 16, 16, 1, 256, 1},
        {"xilinx_canfd-2.0", "xilinx_can", 1, 256, 1, 128, 128, 1, 256, 1},
        {"pcan_usb", "pcan_usb", 1, 16, 1, 8, 4, 1, 64, 1},
        {"pcan_usb_pro", "pcan_usb_pro", 1, 16, 1, 8, 4, 1, 1024, 1},
        {"pcan_usb_fd", "pcan_usb_fd", 1, 256, 1, 128, 128, 1, 1024, 1},
        {"kvaser_usb_leaf", "kvaser_usb_leaf", 3, 16, 2, 8, 4, 2, 128, 2},
        {"kvaser_usb_ucii", "kvaser_usb_ucii", 4, 16, 2, 8, 4, 1, 16, 1},
        {"kvaser_usb_flex", "kvaser_usb_flex", 4, 16, 2, 8, 4, 1, 256, 1},
        {"kvaser_usb_kcan", "kvaser_usb_kcan", 1, 255, 1, 32, 16, 1, 8192, 1},
        {"kvaser_usb_rt", "kvaser_usb_rt", 2, 96, 2, 32, 32, 1, 1024, 1},
        {"gs_usb-candlelight", "gs_usb", 1, 16, 1, 8, 4, 1, 1024, 1},
        {"gs_usb-candlelight-fd", "gs_usb", 1, 256, 1, 128, 128, 1, 512, 1},
    };
    ASSERT_EQ(ControllerRows().size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const ControllerLimits& row = *ControllerRows()[i];
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(KernelName(row), c.kernel);
        EXPECT_EQ(FindController(c.name), &row);
        std::size_t first = 0;
        while (std::string_view(cases[first].kernel) != c.kernel) {
            ++first;
        }
        EXPECT_EQ(FindController(c.kernel), ControllerRows()[first]);
        EXPECT_EQ(FindController(c.kernel, row), &row);
        EXPECT_EQ(row.tseg1_min_tq, c.t1min);
        EXPECT_EQ(row.tseg1_max_tq, c.t1max);
        EXPECT_EQ(row.tseg2_min_tq, c.t2min);
        EXPECT_EQ(row.tseg2_max_tq, c.t2max);
        EXPECT_EQ(row.sjw_max_tq, c.sjw);
        EXPECT_EQ(row.brp_min, c.brpmin);
        EXPECT_EQ(row.brp_max, c.brpmax);
        EXPECT_EQ(row.brp_inc, c.brpinc);
        EXPECT_EQ(row.clock_divider, 1);
    }
    EXPECT_EQ(ControllerRows().back(), &kVq824tLimits);
    EXPECT_EQ(FindController("vq824t"), &kVq824tLimits);
    EXPECT_EQ(FindController("SJA1000"), &Row("sja1000"));
    EXPECT_EQ(FindController("sja"), nullptr);
}

// The drivers that publish pcan_usb_fd's limits under names of their own find its row; limits
// that no row of a kernel name has find none by that name and limits.
TEST(ControllerTable, OtherDriversNamesAndUnknownLimits) {
    for (const char* sibling : {"pcan_usb_pro_fd", "pcan_chip_usb", "pcan_usb_x6"}) {
        SCOPED_TRACE(sibling);
        EXPECT_EQ(FindController(sibling), &Row("pcan_usb_fd"));
        EXPECT_EQ(FindController(sibling, Row("pcan_usb_fd")), &Row("pcan_usb_fd"));
    }
    ControllerLimits other_firmware = Row("gs_usb-candlelight");
    other_firmware.brp_max = 512;
    EXPECT_EQ(FindController("gs_usb", other_firmware), nullptr);
    EXPECT_EQ(FindController("gs_usb", Row("gs_usb-candlelight-fd")),
              &Row("gs_usb-candlelight-fd"));
    EXPECT_EQ(FindController("can9", Row("sja1000")), nullptr);
}

// The Leaf's prescaler runs from 2 in steps of 2: an odd one is outside its limits, and the
// words say the step.
TEST(ControllerTable, APrescalerOffItsStepIsOutsideTheLimits) {
    const ControllerLimits& leaf = Row("kvaser_usb_leaf");
    EXPECT_EQ(OutsideLimits({.brp = 4, .tseg1_tq = 13, .tseg2_tq = 2, .sjw_tq = 1}, leaf),
              std::nullopt);
    const auto odd = OutsideLimits({.brp = 3, .tseg1_tq = 13, .tseg2_tq = 2, .sjw_tq = 1}, leaf);
    ASSERT_TRUE(odd.has_value());
    EXPECT_EQ(LimitBreachText(*odd, leaf.name),
              "brp of 3 is outside the kvaser_usb_leaf's 2 to 128 in steps of 2");
    const auto beyond =
        OutsideLimits({.brp = 130, .tseg1_tq = 13, .tseg2_tq = 2, .sjw_tq = 1}, leaf);
    ASSERT_TRUE(beyond.has_value());
    EXPECT_EQ(LimitBreachText(*beyond, leaf.name),
              "brp of 130 is outside the kvaser_usb_leaf's 2 to 128 in steps of 2");
    const auto unstepped =
        OutsideLimits({.brp = 65, .tseg1_tq = 13, .tseg2_tq = 2, .sjw_tq = 1}, Row("sja1000"));
    ASSERT_TRUE(unstepped.has_value());
    EXPECT_EQ(LimitBreachText(*unstepped, "sja1000"), "brp of 65 is outside the sja1000's 1 to 64");
}

// Only the MCP251x row has data-sheet rules beyond its limits: phase segment 2 above SJW, time
// segment 1 at least phase segment 2.
TEST(ControllerTable, TheMcp251xRowKeepsItsDataSheetRules) {
    struct Case {
        const char* controller;
        QuantaTiming timing;
        const char* breach; // none: keeps the rules
    };
    const Case cases[] = {
        {"mcp251x", {.brp = 1, .tseg1_tq = 13, .tseg2_tq = 2, .sjw_tq = 1}, nullptr},
        {"mcp251x",
         {.brp = 1, .tseg1_tq = 13, .tseg2_tq = 2, .sjw_tq = 2},
         "sjw of 2 is not below the mcp251x's phase segment 2 of 2"},
        {"mcp251x",
         {.brp = 1, .tseg1_tq = 4, .tseg2_tq = 2, .sjw_tq = 3},
         "sjw of 3 is not below the mcp251x's phase segment 2 of 2"},
        {"mcp251x",
         {.brp = 1, .tseg1_tq = 3, .tseg2_tq = 4, .sjw_tq = 1},
         "tseg1 of 3 is below the mcp251x's phase segment 2 of 4"},
        {"mcp251x", {.brp = 1, .tseg1_tq = 4, .tseg2_tq = 4, .sjw_tq = 3}, nullptr},
        {"sja1000", {.brp = 1, .tseg1_tq = 1, .tseg2_tq = 2, .sjw_tq = 2}, nullptr},
        {"vq824t", {.brp = 1, .tseg1_tq = 2, .tseg2_tq = 2, .sjw_tq = 2}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.controller) + " sjw " + std::to_string(c.timing.sjw_tq));
        const ControllerLimits& row = Row(c.controller);
        const auto breach = BreaksRules(c.timing, row);
        ASSERT_EQ(breach.has_value(), c.breach != nullptr);
        if (breach) {
            EXPECT_EQ(RuleBreachText(*breach, row.name), c.breach);
        }
    }
    EXPECT_EQ(SjwAllowedByRules(Row("mcp251x"), 2), 1);
    EXPECT_EQ(SjwAllowedByRules(Row("mcp251x"), 8), 4);
    EXPECT_EQ(SjwAllowedByRules(Row("sja1000"), 2), 4);
}

TEST(Sja1000Btr, BothWays) {
    const ControllerLimits& sja1000 = Row("sja1000");
    ASSERT_EQ(sja1000.codec, &kSja1000BtrCodec);
    struct Case {
        const char* name;
        QuantaTiming timing;
        RegisterValues registers;
    };
    const Case cases[] = {
        {"87.5 % at 8 MHz, SJW 2", {1, 13, 2, 2}, {{0x40, 0x1C}, 2}},
        {"75 %, SJW 1", {1, 11, 4, 1}, {{0x00, 0x3A}, 2}},
        {"every field at its largest", {64, 16, 8, 4}, {{0xFF, 0x7F}, 2}},
        {"every field at its smallest", {1, 1, 1, 1}, {{0x00, 0x00}, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kSja1000BtrCodec.encode(c.timing, sja1000), c.registers);
        EXPECT_EQ(kSja1000BtrCodec.decode(c.registers, sja1000), c.timing);
    }
    // SAM set: three samples per bit, the same timing.
    EXPECT_EQ(kSja1000BtrCodec.decode({{0x00, 0x9C}, 2}, sja1000), (QuantaTiming{1, 13, 2, 1}));
    EXPECT_THROW(kSja1000BtrCodec.encode({65, 13, 2, 1}, sja1000), InvalidArgument);
    EXPECT_EQ(codecs::RegistersText(kSja1000BtrCodec, {{0x40, 0x1C}, 2}), "BTR0=40 BTR1=1C");
}

TEST(Mcp251xCnf, WritesTheKernelsSplitAndReadsWhatTheRegistersHold) {
    const ControllerLimits& mcp251x = Row("mcp251x");
    ASSERT_EQ(mcp251x.codec, &kMcp251xCnfCodec);
    struct Case {
        const char* name;
        QuantaTiming timing;
        RegisterValues registers;
    };
    const Case cases[] = {
        {"tseg1 13: prop 6, phase 7", {1, 13, 2, 1}, {{0x00, 0xB5, 0x01}, 3}},
        {"tseg1 16: prop 8, phase 8", {64, 16, 8, 4}, {{0xFF, 0xBF, 0x07}, 3}},
        {"tseg1 3: prop 1, phase 2", {2, 3, 2, 2}, {{0x41, 0x88, 0x01}, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kMcp251xCnfCodec.encode(c.timing, mcp251x), c.registers);
        EXPECT_EQ(kMcp251xCnfCodec.decode(c.registers, mcp251x), c.timing);
    }
    // Another split of the same time segment 1 (prop 8, phase 2), SAM set, CNF3's wake-up bits
    // set.
    EXPECT_EQ(kMcp251xCnfCodec.decode({{0x00, 0xC7 | 0x08, 0xC1}, 3}, mcp251x),
              (QuantaTiming{1, 10, 2, 1}));

    // Each refused value blames its register.
    struct Refused {
        const char* name;
        RegisterValues registers;
        std::size_t blamed;
    };
    const Refused refused[] = {
        {"no BTLMODE", {{0x00, 0x35, 0x01}, 3}, 1},
        {"CNF3 bit 3", {{0x00, 0xB5, 0x09}, 3}, 2},
        {"tseg1 2", {{0x00, 0x80, 0x01}, 3}, 1},
        {"ps2 1", {{0x00, 0xB5, 0x00}, 3}, 2},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        try {
            (void)kMcp251xCnfCodec.decode(r.registers, mcp251x);
            ADD_FAILURE() << "taken";
        } catch (const codecs::RegisterFault& fault) {
            EXPECT_EQ(fault.register_index(), r.blamed);
        }
    }
}

TEST(IpLink, TheQuantumInWholeNsMapsBackByTheKernelsRounding) {
    EXPECT_EQ(codecs::TqNsOfPrescaler(1, 8000000), 125);
    EXPECT_EQ(codecs::TqNsOfPrescaler(3, 7372800), 407); // 406.9
    EXPECT_EQ(codecs::TqNsOfPrescaler(1, 16000000), 63); // 62.5, halves up
    EXPECT_EQ(codecs::PrescalerOfTqNs(407, 7372800), 3);
    EXPECT_EQ(codecs::PrescalerOfTqNs(1500, 1000000), 1); // an exact half rounds down
    EXPECT_EQ(codecs::IpLinkCommand({1, 13, 2, 2}, 8000000),
              "ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2");
    // 1.5 ns rounds up to 2 ns, which the kernel reads back as prescaler 4.
    EXPECT_EQ(codecs::IpLinkCommand({3, 13, 2, 1}, 2000000000), std::nullopt);
}

// The forms other tools take, worked by hand: the networkd section carries the ip link command's
// quantum and split; python-can's BitTiming takes the segments whole, within the ranges its
// constructor checks since 4.2; PCAN-Basic's word is BTR0 << 8 | BTR1 of an SJA1000 at 8 MHz.
TEST(ToolForms, EachFormOfATiming) {
    const std::string networkd_125_ns =
        "[CAN]\nTimeQuantaNSec=125\nPropagationSegment=6\nPhaseBufferSegment1=7\n"
        "PhaseBufferSegment2=2\nSyncJumpWidth=2";
    const struct {
        const char* name;
        const char* row;
        std::int64_t clock_hz;
        QuantaTiming timing;
        std::optional<std::string> networkd;
        std::optional<std::string> python_can;
        std::optional<std::uint16_t> pcan_basic;
    } cases[] = {
        {"sja1000 at 8 MHz, 500 kBd at 87.5 %, SJW 2",
         "sja1000",
         8000000,
         {1, 13, 2, 2},
         networkd_125_ns,
         "can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=2)",
         0x401C},
        {"pcan_usb, 500 kBd at 87.5 %, SJW 1",
         "pcan_usb",
         8000000,
         {1, 13, 2, 1},
         "[CAN]\nTimeQuantaNSec=125\nPropagationSegment=6\nPhaseBufferSegment1=7\n"
         "PhaseBufferSegment2=2\nSyncJumpWidth=1",
         "can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=1)",
         0x001C},
        {"pcan_usb, 10 kBd",
         "pcan_usb",
         8000000,
         {50, 13, 2, 2},
         "[CAN]\nTimeQuantaNSec=6250\nPropagationSegment=6\nPhaseBufferSegment1=7\n"
         "PhaseBufferSegment2=2\nSyncJumpWidth=2",
         "can.BitTiming(f_clock=8000000, brp=50, tseg1=13, tseg2=2, sjw=2)",
         0x711C},
        {"sja1000 at 16 MHz: not PCAN-Basic's clock",
         "sja1000",
         16000000,
         {2, 13, 2, 2},
         networkd_125_ns,
         "can.BitTiming(f_clock=16000000, brp=2, tseg1=13, tseg2=2, sjw=2)",
         std::nullopt},
        {"mcp251x at 8 MHz: not an SJA1000",
         "mcp251x",
         8000000,
         {1, 13, 2, 1},
         "[CAN]\nTimeQuantaNSec=125\nPropagationSegment=6\nPhaseBufferSegment1=7\n"
         "PhaseBufferSegment2=2\nSyncJumpWidth=1",
         "can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=1)",
         std::nullopt},
        {"mcp251xfd at 40 MHz: tseg1 beyond python-can's 16",
         "mcp251xfd",
         40000000,
         {1, 69, 10, 10},
         "[CAN]\nTimeQuantaNSec=25\nPropagationSegment=34\nPhaseBufferSegment1=35\n"
         "PhaseBufferSegment2=10\nSyncJumpWidth=10",
         std::nullopt,
         std::nullopt},
        {"brp 64, python-can's largest",
         "kvaser_usb_flex",
         16000000,
         {64, 13, 2, 2},
         "[CAN]\nTimeQuantaNSec=4000\nPropagationSegment=6\nPhaseBufferSegment1=7\n"
         "PhaseBufferSegment2=2\nSyncJumpWidth=2",
         "can.BitTiming(f_clock=16000000, brp=64, tseg1=13, tseg2=2, sjw=2)",
         std::nullopt},
        {"brp 65",
         "kvaser_usb_flex",
         16000000,
         {65, 13, 2, 2},
         "[CAN]\nTimeQuantaNSec=4063\nPropagationSegment=6\nPhaseBufferSegment1=7\n"
         "PhaseBufferSegment2=2\nSyncJumpWidth=2",
         std::nullopt,
         std::nullopt},
        {"sample point 50 %",
         "c_can",
         8000000,
         {1, 3, 4, 1},
         "[CAN]\nTimeQuantaNSec=125\nPropagationSegment=1\nPhaseBufferSegment1=2\n"
         "PhaseBufferSegment2=4\nSyncJumpWidth=1",
         "can.BitTiming(f_clock=8000000, brp=1, tseg1=3, tseg2=4, sjw=1)",
         std::nullopt},
        {"sample point below 50 %",
         "c_can",
         8000000,
         {1, 2, 5, 1},
         "[CAN]\nTimeQuantaNSec=125\nPropagationSegment=1\nPhaseBufferSegment1=1\n"
         "PhaseBufferSegment2=5\nSyncJumpWidth=1",
         std::nullopt,
         std::nullopt},
        // 1.5 ns rounds up to 2 ns, which the kernel reads back as prescaler 4.
        {"a quantum that does not map back",
         "c_can",
         2000000000,
         {3, 13, 2, 1},
         std::nullopt,
         "can.BitTiming(f_clock=2000000000, brp=3, tseg1=13, tseg2=2, sjw=1)",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codecs::NetworkdCanSection(c.timing, c.clock_hz), c.networkd);
        EXPECT_EQ(codecs::PythonCanBitTiming(c.timing, c.clock_hz), c.python_can);
        EXPECT_EQ(codecs::PcanBasicBtr0Btr1(c.timing, Row(c.row), c.clock_hz), c.pcan_basic);
    }
}

// The high byte of BTR is laid out like the SJA1000's second register and the low byte like its
// first: 0x1C40 is 0x1C and 0x40. The register is decoded at a clock in MHz and then turned into
// whole quanta, while the node keeps its clock in Hz.
BusNode Vq824t(const char* name, std::int64_t cpu_hz, std::uint16_t BTR) {
    return {.name = name,
            .controller = &kVq824tLimits,
            .clock_hz = cpu_hz,
            .timing = ToQuantaTiming(codecs::DecodeVq824tBtr(BTR, ClockMhzOf(cpu_hz)))};
}

BusNode Sja1000(const char* name, std::int64_t clock_hz, std::array<std::uint16_t, 2> registers) {
    return {.name = name,
            .controller = &Row("sja1000"),
            .clock_hz = clock_hz,
            .timing = kSja1000BtrCodec.decode({{registers[0], registers[1]}, 2}, Row("sja1000"))};
}

// An exact fraction in parts per million: Ppm(1, 160) is 6250. Expected values can so be written
// as the tolerance formulas give them, without rounding.
Ratio Ppm(Int128 num, Int128 den) {
    return Ratio(num * 1000000, den);
}

// One pair of one bus, worked out by hand.
struct PairCase {
    const char* name;
    Bus bus;
    bool ok;
    // Twice the smaller tolerance of the two nodes, less their rate difference. It is empty when a
    // node has no quantum left for phase segment 1, and negative when the rates are too far apart.
    std::optional<Ratio> budget_ppm;
    // What remains of the budget once both nodes' oscillator tolerances are taken off.
    std::optional<Ratio> slack_ppm;
    Ratio spread_points;
    std::size_t warnings;
    std::optional<std::uint16_t> best_btr; // of node 0, the VQ824T
    std::optional<Ratio> best_slack_ppm;
    // Best slack less the present one. Empty when the present setting has no slack to compare
    // with, which differs from a gain of 0.
    std::optional<Ratio> gain_ppm;
};

TEST(CheckBus, PairsOfTwoNodes) {
    BusNode cCan{.name = "c_can 1 % fast",
                 .controller = &Row("c_can"),
                 .clock_hz = 8080000,
                 .timing = {1, 13, 2, 4}};
    BusNode shortVq = Vq824t("gateway", 16000000, 0x3200); // 1 MBd, tseg1 3
    const PairCase cases[] = {
        // Both 87.5 % at 500000 Bd; the adapter's SJW 1 decides: 2 * 1/320. No setting of the
        // gateway's list leaves more, so 1C40 stays its best.
        {"VQ824T 1C40 and SJA1000 00 1C",
         {500000, 0, {Vq824t("gateway", 16000000, 0x1C40), Sja1000("PC", 8000000, {0x00, 0x1C})}},
         true,
         Ppm(1, 160),
         Ppm(1, 160),
         Ratio(0),
         0,
         0x1C40,
         Ppm(1, 160),
         Ratio(0)},
        // The adapter at 75 %: the same budget, and a spread of 12.5 points warned about; a
        // setting nearer 75 % would leave no more slack, so 1C40 stays.
        {"the adapter at 75 %",
         {500000, 0, {Vq824t("gateway", 16000000, 0x1C40), Sja1000("PC", 8000000, {0x00, 0x3A})}},
         true,
         Ppm(1, 160),
         Ppm(1, 160),
         Ratio(25, 2),
         1,
         0x1C40,
         Ppm(1, 160),
         Ratio(0)},
        // Oscillators of 100 and 50 ppm take their share of the budget.
        {"with oscillator tolerances",
         {500000,
          0,
          {[] {
               BusNode n = Vq824t("gateway", 16000000, 0x1C40);
               n.ppm = 100;
               return n;
           }(),
           [] {
               BusNode n = Sja1000("PC", 8000000, {0x00, 0x1C});
               n.ppm = 50;
               return n;
           }()}},
         true,
         Ppm(1, 160),
         Ratio(6100),
         Ratio(0),
         0,
         0x1C40,
         Ratio(6100),
         Ratio(0)},
        // 40 m: a 400 ns round trip takes 4 quanta of 125 ns, more than tseg1 3 of the VQ824T
        // at 1 MBd; its best setting is 1400 (tseg1 5, ps1 1), where both nodes have df 1/204.
        // Sample points 50 % and 75 %.
        {"40 m that tseg1 3 cannot hold",
         {1000000, 40000, {shortVq, Sja1000("PC", 8000000, {0x00, 0x14})}},
         false,
         std::nullopt,
         std::nullopt,
         Ratio(25),
         1,
         0x1400,
         Ppm(2, 204),
         std::nullopt},
        // A partner at 62.5 % with SJW 4 and long phase segments (df 1/80). Every VQ824T
        // setting with df 1/80 or more ties; the spread picks 62.5 %: 58C0 (tseg1 9, tseg2 6 at
        // SJW 4, df 4/320 = 1/80; at SJW 3 it would be 3/320) and 2381 (8 quanta, tseg1 4,
        // tseg2 3, df 3/202 at SJW 3, the most its phase segment 2 allows). The larger SJW
        // decides.
        {"a partner with room for SJW 4",
         {500000, 0, {Vq824t("gateway", 16000000, 0x1C40), Sja1000("PC", 8000000, {0xC0, 0x58})}},
         true,
         Ppm(2, 206),
         Ppm(2, 206),
         Ratio(25),
         1,
         0x58C0,
         Ppm(1, 40),
         Ppm(1, 40) - Ppm(2, 206)},
        // 1 % apart: 2 * 1/206 - 1/100 < 0 at any SJW; the partner's df 1/206 caps the pair, which
        // 1C40 reaches already.
        {"1 % rate difference",
         {500000, 0, {Vq824t("gateway", 16000000, 0x1C40), cCan}},
         false,
         Ppm(-6, 20600),
         Ppm(-6, 20600),
         Ratio(0),
         0,
         0x1C40,
         Ppm(-6, 20600),
         Ratio(0)},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BusReport report = CheckBus(c.bus);
        ASSERT_EQ(report.pairs.size(), 1u);
        EXPECT_EQ(report.ok, c.ok);
        EXPECT_EQ(report.pairs[0].oscillator_budget_ppm, c.budget_ppm);
        EXPECT_EQ(report.pairs[0].slack_ppm, c.slack_ppm);
        EXPECT_EQ(report.sample_point_spread_points, c.spread_points);
        EXPECT_EQ(report.warnings.size(), c.warnings);
        ASSERT_TRUE(report.nodes[0].best.has_value());
        EXPECT_EQ(report.nodes[0].best->BTR, c.best_btr);
        EXPECT_EQ(report.nodes[0].best->smallest_slack_ppm, c.best_slack_ppm);
        EXPECT_EQ(report.nodes[0].best->gain_ppm, c.gain_ppm);
    }
}

// The verdict says something true of every bus: one of fewer than two nodes has no pair to
// check, unless a node of it fails alone.
TEST(BusTexts, TheVerdictOfABusOfAnyNodeCount) {
    BusNode mcp{
        .name = "mcp", .controller = &Row("mcp251x"), .clock_hz = 8000000, .timing = {1, 13, 2, 3}};
    const struct {
        const char* name;
        Bus bus;
        const char* verdict;
    } cases[] = {
        {"no node", {500000, 0, {}}, "A bus needs at least two nodes to check."},
        {"one node",
         {500000, 0, {Vq824t("gateway", 16000000, 0x1C40)}},
         "A bus needs at least two nodes to check."},
        {"one node that breaks its data sheet's rules", {500000, 0, {mcp}}, "The bus fails."},
        {"two nodes",
         {500000, 0, {Vq824t("gateway", 16000000, 0x1C40), Sja1000("PC", 8000000, {0x00, 0x1C})}},
         "The bus passes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VerdictText(CheckBus(c.bus)), c.verdict);
    }
}

// A figure of ppm in the form of the surface that shows it: grouped, with a no-break space, in
// the windows; plain on the command line, which scripts read.
TEST(BusTexts, EachSurfaceWritesPpmInItsOwnForm) {
    const struct {
        const char* digits;
        const char* window;
        const char* command_line;
    } figures[] = {
        {"0", "0\u00A0ppm", "0 ppm"},
        {"999", "999\u00A0ppm", "999 ppm"},
        {"19608", "19,608\u00A0ppm", "19608 ppm"},
        {"-12500", "-12,500\u00A0ppm", "-12500 ppm"},
        {"1000000", "1,000,000\u00A0ppm", "1000000 ppm"},
        {"6250.5", "6,250.5\u00A0ppm", "6250.5 ppm"},
        {"-291.262", "-291.262\u00A0ppm", "-291.262 ppm"},
    };
    for (const auto& f : figures) {
        SCOPED_TRACE(f.digits);
        EXPECT_EQ(PpmText(f.digits, TextSurface::Window), f.window);
        EXPECT_EQ(PpmText(f.digits, TextSurface::CommandLine), f.command_line);
    }
    // Each sentence of the bus check that holds a figure of ppm: a pair 1 % apart whose
    // oscillators of 5000 ppm each the budget cannot cover.
    BusNode fast{.name = "c_can",
                 .controller = &Row("c_can"),
                 .clock_hz = 8080000,
                 .timing = {1, 13, 2, 4},
                 .ppm = 5000};
    BusNode gateway = Vq824t("gateway", 16000000, 0x1C40);
    gateway.ppm = 5000;
    const Bus bus{500000, 0, {gateway, fast}};
    const BusReport report = CheckBus(bus);
    ASSERT_EQ(report.failures.size(), 1u);
    const struct {
        TextSurface surface;
        const char* pair;
        const char* finding;
        const char* best;
        const char* figures;
    } sentences[] = {
        {TextSurface::Window,
         "gateway - c_can: rate difference 10,000\u00A0ppm, oscillator budget -291\u00A0ppm, "
         "slack -10,291\u00A0ppm: FAILS",
         "gateway and c_can: the oscillator budget of -291.262\u00A0ppm does not cover their "
         "oscillators' 10,000\u00A0ppm (slack -10,291.262\u00A0ppm).",
         "BTR=1C40 is already the best setting for this bus (smallest slack -10,291\u00A0ppm)",
         "tq 125 ns, 500000 Bd (0\u00A0ppm), sample point 87.50 %, round trip 0 ns: prop 0, "
         "ps1 13, ps2 2, tolerance 0.4854 %: ok"},
        {TextSurface::CommandLine,
         "gateway - c_can: rate difference 10000 ppm, oscillator budget -291 ppm, slack "
         "-10291 ppm: FAILS",
         "gateway and c_can: the oscillator budget of -291.262 ppm does not cover their "
         "oscillators' 10000 ppm (slack -10291.262 ppm).",
         "BTR=1C40 is already the best setting for this bus (smallest slack -10291 ppm)",
         "tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 0 ns: prop 0, ps1 13, "
         "ps2 2, tolerance 0.4854 %: ok"},
    };
    for (const auto& s : sentences) {
        SCOPED_TRACE(s.surface == TextSurface::Window ? "window" : "command line");
        EXPECT_EQ(PairText(bus, report.pairs[0], s.surface), s.pair);
        EXPECT_EQ(FindingText(bus, report, report.failures[0], s.surface), s.finding);
        EXPECT_EQ(BestSettingText(*report.nodes[0].best, s.surface), s.best);
        EXPECT_EQ(NodeFiguresText(report.nodes[0], s.surface), s.figures);
    }
}

// A controller of very long phase segments, whose tolerance can lie a fraction of a ppm above a
// VQ824T's: p quanta of phase segment 2 and SJW in 8p - 1 quanta, at 50000 Bd exactly.
constexpr ControllerLimits kLongSegments{.name = "long",
                                         .tseg1_min_tq = 1,
                                         .tseg1_max_tq = 10000,
                                         .tseg2_min_tq = 1,
                                         .tseg2_max_tq = 2000,
                                         .sjw_max_tq = 2000,
                                         .brp_min = 1,
                                         .brp_max = 1,
                                         .brp_inc = 1,
                                         .clock_divider = 1};

BusNode LongSegments(int p) {
    return {.name = "long",
            .controller = &kLongSegments,
            .clock_hz = 50000 * (8 * static_cast<std::int64_t>(p) - 1),
            .timing = {1, 7 * p - 2, p, p}};
}

// Each VQ824T node's best setting, the other nodes as they are: a change only for a gain of 1 ppm
// or more, else the setting it has (gain 0); ties by the spread of the bus, then the sample point
// nearest the current one, then the larger SJW.
TEST(CheckBus, TheBestSettingMovesANodeOnlyForAGain) {
    const BusNode adapter = Sja1000("PC", 8000000, {0x00, 0x1C}); // 87.5 %, SJW 1: df 1/320
    const struct {
        const char* name;
        Bus bus;
        std::size_t node;
        std::uint16_t BTR;
        bool current;
        std::optional<Ratio> slack_ppm;
        std::optional<Ratio> gain_ppm;
    } cases[] = {
        // Both df 1/206: no setting leaves either node more than 2/206 with the other.
        {"two identical 1C40 nodes: the first",
         {500000, 0, {Vq824t("a", 16000000, 0x1C40), Vq824t("b", 16000000, 0x1C40)}},
         0,
         0x1C40,
         true,
         Ppm(2, 206),
         Ratio(0)},
        {"two identical 1C40 nodes: the second",
         {500000, 0, {Vq824t("a", 16000000, 0x1C40), Vq824t("b", 16000000, 0x1C40)}},
         1,
         0x1C40,
         true,
         Ppm(2, 206),
         Ratio(0)},
        // 1 MBd on 10 m: the adapter's SJW 1 (df 1/160) caps the pair; SJW 2 stays.
        {"1 MBd: SJW 2 is not dropped to 1",
         {1000000,
          10000,
          {Vq824t("gateway", 16000000, 0x1440), Sja1000("PC", 8000000, {0x00, 0x14})}},
         0,
         0x1440,
         true,
         Ppm(2, 160),
         Ratio(0)},
        // 17 quanta, 470588 Bd: 2/340 - 1/17 with each adapter. Every setting at 500000 Bd
        // leaves 2/320 (the adapters' SJW 1); a spread of 12.5 points for any sample point from
        // 75 % to 87.5 %; of those 81.25 % (tseg1 12, tseg2 3) is nearest the current 82.35 %,
        // and SJW 3 is the most its phase segment 2 allows.
        {"the spread, then the nearest sample point, then the larger SJW",
         {500000,
          0,
          {Vq824t("gateway", 16000000, 0x2C00), adapter, Sja1000("75", 8000000, {0x00, 0x3A})}},
         0,
         0x2B80,
         false,
         Ppm(2, 320),
         Ppm(2, 320) - Ppm(-18, 340)},
        // 19 quanta at 19 MHz against a partner of df 1/80: only SJW 4 reaches 4/380 (SJW 3:
        // 3/380), with phase segment 2 of 6 to 8; 63.16 % (tseg1 11, tseg2 7) is nearest the
        // partner's 62.5 %.
        {"a gain that needs SJW 4",
         {500000, 0, {Vq824t("gateway", 19000000, 0x4C00), Sja1000("PC", 8000000, {0xC0, 0x58})}},
         0,
         0x6AC0,
         false,
         Ppm(2, 95),
         Ppm(2, 95) - Ppm(2, 380)},
        // Against a partner of df p / (2 * (103p - 13)), a setting above 1C49's 1/206 gains
        // 13 / (103 * (103p - 13)) of it: 0.94 ppm at p = 1300, too little; 1.23 ppm at p = 1000.
        {"a gain of 0.94 ppm: none",
         {50000, 0, {Vq824t("gateway", 16000000, 0x1C49), LongSegments(1300)}},
         0,
         0x1C49,
         true,
         Ppm(2, 206),
         Ratio(0)},
        {"a gain of 1.23 ppm",
         {50000, 0, {Vq824t("gateway", 16000000, 0x1C49), LongSegments(1000)}},
         0,
         0x2F87,
         false,
         Ppm(1000, 102987),
         Ratio(13000000, 10607661)},
        // Two VQ824T nodes, each with the other as it is: "a" (SJW 1, df 1/320) gains by 1C40's
        // 1/206, which "b" has already; "b" cannot leave more than "a" allows it, 2/320.
        {"two VQ824T nodes: the one with SJW 1",
         {500000,
          0,
          {Vq824t("a", 16000000, 0x1C00), Vq824t("b", 16000000, 0x1C40),
           Sja1000("PC", 8000000, {0xC0, 0x58})}},
         0,
         0x1C40,
         false,
         Ppm(2, 206),
         Ppm(2, 206) - Ppm(2, 320)},
        {"two VQ824T nodes: the one with 1C40",
         {500000,
          0,
          {Vq824t("a", 16000000, 0x1C00), Vq824t("b", 16000000, 0x1C40),
           Sja1000("PC", 8000000, {0xC0, 0x58})}},
         1,
         0x1C40,
         true,
         Ppm(2, 320),
         Ratio(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BusReport report = CheckBus(c.bus);
        const std::optional<BestSetting>& best = report.nodes[c.node].best;
        ASSERT_TRUE(best.has_value());
        EXPECT_EQ(best->BTR, c.BTR);
        EXPECT_EQ(best->current, c.current);
        EXPECT_EQ(best->smallest_slack_ppm, c.slack_ppm);
        EXPECT_EQ(best->gain_ppm, c.gain_ppm);
        if (c.current) {
            EXPECT_EQ(best->timing, c.bus.nodes[c.node].timing);
            EXPECT_EQ(BestSettingText(*best, TextSurface::CommandLine),
                      "BTR=" + HexFormat(c.BTR, 4) +
                          " is already the best setting for this bus "
                          "(smallest slack " +
                          DecimalText(*c.slack_ppm, 0) + " ppm)");
        }
    }
}

// A node without ppm or delay is taken at 0 for it: one warning for each, naming every such node
// in file order; none when every node gives both.
TEST(CheckBus, WarnsOfNodesWithoutPpmOrDelay) {
    const auto node = [](const char* name, bool ppm_given, bool delay_given) {
        BusNode n = Sja1000(name, 8000000, {0x00, 0x1C});
        n.ppm_given = ppm_given;
        n.delay_given = delay_given;
        return n;
    };
    const struct {
        const char* name;
        std::vector<BusNode> nodes;
        std::vector<std::string> warnings;
    } cases[] = {
        {"every node gives both", {node("a", true, true), node("b", true, true)}, {}},
        {"two without ppm, one without delay",
         {node("sensor", false, true), node("gateway", true, true),
          node("PC adapter", false, false)},
         {"oscillator_tolerance_missing: No oscillator tolerance given for sensor, PC adapter: "
          "0 ppm assumed, the check is optimistic.",
          "delay_missing: No node delay given for PC adapter: 0 ns assumed, the check is "
          "optimistic."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bus bus{500000, 0, c.nodes};
        const BusReport report = CheckBus(bus);
        EXPECT_EQ(Texts(bus, report, report.warnings), c.warnings);
        EXPECT_TRUE(report.ok);
    }
}

TEST(CheckBus, NodeFiguresAndThePropagationFailure) {
    const Bus bus{
        1000000,
        40000,
        {Vq824t("gateway", 16000000, 0x3200), Sja1000("PC adapter", 8000000, {0x00, 0x14})}};
    const BusReport report = CheckBus(bus);
    const NodeReport& vq = report.nodes[0];
    EXPECT_EQ(vq.figures.tq_ns, Ratio(125));
    EXPECT_EQ(vq.figures.nb_tq, 8);
    EXPECT_EQ(vq.figures.rate_bd, Ratio(1000000));
    EXPECT_EQ(vq.figures.sample_point_percent, Ratio(50));
    EXPECT_EQ(vq.round_trip_ns, Ratio(400));
    EXPECT_EQ(vq.farthest, 1u);
    EXPECT_EQ(vq.prop_seg_tq, 4);
    EXPECT_EQ(vq.ps1_tq, -1);
    EXPECT_EQ(vq.tolerance_percent, std::nullopt);
    EXPECT_FALSE(vq.ok);
    const NodeReport& pc = report.nodes[1];
    EXPECT_TRUE(pc.ok);
    EXPECT_EQ(pc.ps1_tq, 1);
    EXPECT_EQ(pc.tolerance_percent, Ratio(100, 204));
    EXPECT_EQ(
        Texts(bus, report, report.failures),
        std::vector<std::string>{"propagation: gateway: the 400 ns round trip to PC adapter needs "
                                 "4 quanta, and time segment 1 "
                                 "has 3 quanta (375 ns): no quantum is left for phase segment 1."});
}

// A node that breaks its controller's data-sheet rules fails, as one outside its limits would
// be refused, while its figures and pairs are checked as usual: an MCP251x at 87.5 % with SJW 3
// and phase segment 2 of 2, and one at 50 % with time segment 1 of 7 before phase segment 2
// of 8.
TEST(CheckBus, ANodeThatBreaksItsDataSheetRulesFails) {
    const auto mcp251x = [](const char* name, QuantaTiming timing) {
        return BusNode{
            .name = name, .controller = &Row("mcp251x"), .clock_hz = 8000000, .timing = timing};
    };
    const Bus bus{500000,
                  0,
                  {Vq824t("gateway", 16000000, 0x1C40), mcp251x("mcp", {1, 13, 2, 3}),
                   mcp251x("early", {1, 7, 8, 1})}};
    const BusReport report = CheckBus(bus);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.nodes[0].ok);
    EXPECT_FALSE(report.nodes[1].ok);
    EXPECT_FALSE(report.nodes[2].ok);
    // SJW 3 counts as 2, the phase segment: df 2/412, the pair with the gateway 2/206.
    EXPECT_EQ(report.nodes[1].tolerance_percent, Ratio(200, 412));
    EXPECT_TRUE(std::ranges::all_of(report.pairs, [](const PairReport& p) { return p.ok; }));
    EXPECT_EQ(Texts(bus, report, report.failures),
              (std::vector<std::string>{
                  "data_sheet_rule: mcp: sjw of 3 is not below the mcp251x's phase segment 2 of 2: "
                  "its data sheet forbids that.",
                  "data_sheet_rule: early: tseg1 of 7 is below the mcp251x's phase segment 2 of 8: "
                  "its data sheet forbids that."}));
    EXPECT_EQ(NodeFiguresText(report.nodes[1], TextSurface::CommandLine),
              "tq 125 ns, 500000 Bd (0 ppm), sample point 87.50 %, round trip 0 ns: prop 0, ps1 "
              "13, ps2 2, tolerance 0.4854 %: FAILS");
}

// The spread warning is a rule of thumb beside pass and fail, so it reads the same either way.
TEST(CheckBus, TheSpreadWarningReadsRightWhetherTheBusPassesOrFails) {
    const struct {
        const char* name;
        Bus bus;
        bool ok;
        const char* warning;
    } cases[] = {
        {"passes: the adapter at 75 %",
         {500000, 0, {Vq824t("gateway", 16000000, 0x1C40), Sja1000("PC", 8000000, {0x00, 0x3A})}},
         true,
         "The sample points spread over 12.5 points, from 75 % (PC) to 87.5 % (gateway); by a "
         "rule of thumb, more than 5 points apart is a common cause of trouble, whether or not "
         "the bus passes its timing conditions."},
        {"fails: 40 m that tseg1 3 cannot hold",
         {1000000,
          40000,
          {Vq824t("gateway", 16000000, 0x3200), Sja1000("PC", 8000000, {0x00, 0x14})}},
         false,
         "The sample points spread over 25 points, from 50 % (gateway) to 75 % (PC); by a rule "
         "of thumb, more than 5 points apart is a common cause of trouble, whether or not the "
         "bus passes its timing conditions."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BusReport report = CheckBus(c.bus);
        EXPECT_EQ(report.ok, c.ok);
        EXPECT_EQ(Texts(c.bus, report, report.warnings),
                  std::vector<std::string>{"sample_point_spread: " + std::string(c.warning)});
    }
}

// A spread of exactly 5 points is not warned of; one above it is, however little.
TEST(CheckBus, WarnsOfASpreadAboveFivePoints) {
    const auto sja1000 = [](const char* name, std::int64_t clock_hz, QuantaTiming timing) {
        return BusNode{
            .name = name, .controller = &Row("sja1000"), .clock_hz = clock_hz, .timing = timing};
    };
    const struct {
        const char* name;
        Bus bus;
        Ratio spread_points;
        std::vector<std::string> warnings;
    } cases[] = {
        {"85 % and 80 %",
         {500000,
          0,
          {sja1000("a", 10000000, {1, 16, 3, 1}), sja1000("b", 10000000, {1, 15, 4, 1})}},
         Ratio(5),
         {}},
        {"68 % and 62.5 %",
         {500000, 0, {sja1000("a", 12500000, {1, 16, 8, 1}), sja1000("b", 8000000, {1, 9, 6, 1})}},
         Ratio(11, 2),
         {"sample_point_spread: The sample points spread over 5.5 points, from 62.5 % (b) to 68 % "
          "(a); by a rule of "
          "thumb, more than 5 points apart is a common cause of trouble, whether or not the bus "
          "passes its timing conditions."}},
        {"87.5 % and 81.25 % of 16 quanta",
         {500000, 0, {sja1000("a", 8000000, {1, 13, 2, 1}), sja1000("b", 8000000, {1, 12, 3, 1})}},
         Ratio(25, 4),
         {"sample_point_spread: The sample points spread over 6.25 points, from 81.25 % (b) to "
          "87.5 % (a); by a rule "
          "of thumb, more than 5 points apart is a common cause of trouble, whether or not the "
          "bus passes its timing conditions."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BusReport report = CheckBus(c.bus);
        EXPECT_EQ(report.sample_point_spread_points, c.spread_points);
        EXPECT_EQ(Texts(c.bus, report, report.warnings), c.warnings);
    }
}

// Whatever the VQ824T's setting and the host, the host's SJW is one the kernel takes: at most
// the controller's largest and each phase segment of the kernel's split; and the host's setting
// keeps its data sheet's rules.
TEST(MatchHost, TheHostsSjwIsWithinBothPhaseSegmentsOfTheKernelsSplit) {
    const std::uint16_t settings[] = {0x1C40, 0x4101, 0x7FC0, 0x13C3, 0x2100};
    for (const ControllerLimits* host : ControllerRows()) {
        for (const std::uint16_t BTR : settings) {
            SCOPED_TRACE(std::string(host->name) + " " + std::to_string(BTR));
            const Vq824tSetting setting{16000000, ToQuantaTiming(codecs::DecodeVq824tBtr(BTR, 16))};
            const HostMatch match = MatchHost(*host, 8000000, setting, 500000);
            EXPECT_LE(match.timing.sjw_tq, host->sjw_max_tq);
            EXPECT_LE(match.timing.sjw_tq, match.phase_seg1_tq);
            EXPECT_LE(match.timing.sjw_tq, match.phase_seg2_tq);
            EXPECT_EQ(BreaksRules(match.timing, *host), std::nullopt);
        }
    }
}

TEST(CheckBus, PairsAreSortedBySlackSmallestFirst) {
    Bus bus{500000, 0, {}};
    bus.nodes.push_back(Sja1000("a", 8000000, {0x00, 0x1C}));
    bus.nodes.push_back(Sja1000("b", 8000000, {0xC0, 0x1C})); // SJW 4
    bus.nodes.push_back(Sja1000("c", 8000000, {0xC0, 0x1C}));
    // This tolerance makes the sorting visible: it brings a-c down to 5250, below the 6250 of a-b,
    // so the order by slack differs from the order of the nodes.
    bus.nodes[2].ppm = 1000;
    const BusReport report = CheckBus(bus);
    ASSERT_EQ(report.pairs.size(), 3u);
    // a-b 6250, a-c 5250, b-c 2/206 - 1000 ppm
    EXPECT_EQ(report.pairs[0].a, 0u);
    EXPECT_EQ(report.pairs[0].b, 2u);
    EXPECT_EQ(report.pairs[1].a, 0u);
    EXPECT_EQ(report.pairs[1].b, 1u);
    EXPECT_EQ(report.pairs[2].b, 2u);
    // Both nodes have SJW 4, so the phase segments decide with 1/206 each. That is about 9709 ppm,
    // and 8709 once c's tolerance is taken off.
    EXPECT_EQ(report.pairs[2].slack_ppm, Ppm(2, 206) - Ratio(1000));
    EXPECT_TRUE(report.ok);
}

TEST(CheckBus, RefusesInputsBeyondItsBounds) {
    Bus bus{500000, 0, {Sja1000("a", 8000000, {0x00, 0x1C})}};
    // One more than the 16 quanta the SJA1000 can hold. Such a timing is refused with an exception
    // and does not become a failure in the report.
    bus.nodes[0].timing.tseg1_tq = 17;
    EXPECT_THROW(CheckBus(bus), InvalidArgument);
    // Back to a valid value, so that the second throw can come only from the rate of 0.
    bus.nodes[0].timing.tseg1_tq = 13;
    bus.nominal_rate_bd = 0;
    EXPECT_THROW(CheckBus(bus), InvalidArgument);
}

TEST(MatchHost, Sja1000At8MHzFor1C40At16MHz) {
    const HostMatch match =
        MatchHost(Row("sja1000"), 8000000,
                  {16000000, ToQuantaTiming(codecs::DecodeVq824tBtr(0x1C40, 16))}, 500000);
    EXPECT_EQ(match.tq_ns, 125);
    EXPECT_EQ(match.prop_seg_tq, 6);
    EXPECT_EQ(match.phase_seg1_tq, 7);
    EXPECT_EQ(match.phase_seg2_tq, 2);
    EXPECT_EQ(match.timing.sjw_tq, 2);
    EXPECT_EQ(match.rate_difference_ppm, Ratio(0));
    EXPECT_EQ(match.sample_point_difference_points, Ratio(0));
    EXPECT_EQ(match.oscillator_budget_ppm, Ppm(2, 206));
    EXPECT_EQ(DecimalText(*match.oscillator_budget_ppm, 0), "9709");
    EXPECT_EQ(match.registers, (RegisterValues{{0x40, 0x1C}, 2}));
    EXPECT_EQ(match.ip_link,
              "ip link set can0 type can tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2");
    EXPECT_EQ(match.systemd_networkd,
              "[CAN]\nTimeQuantaNSec=125\nPropagationSegment=6\nPhaseBufferSegment1=7\n"
              "PhaseBufferSegment2=2\nSyncJumpWidth=2");
    EXPECT_EQ(match.python_can, "can.BitTiming(f_clock=8000000, brp=1, tseg1=13, tseg2=2, sjw=2)");
    EXPECT_EQ(match.pcan_basic_btr0btr1, 0x401C);
    EXPECT_TRUE(match.warnings.empty());
}

// The choice among the splits of the smallest rate difference: within a point of the nearest
// sample point the largest budget, then the nearest sample point. Worked by hand:
// - 1C40 at 16 MHz (87.5 %, df 2/412) on an MCP251x at 8 MHz: tseg1 13, tseg2 2 at 87.5 % can
//   only have SJW 1 (phase segment 2 above SJW), df 1/320, budget 6250 ppm; tseg1 12, tseg2 3
//   at SJW 2 would leave 2/206, but 81.25 % is 6.25 points away: the nearest wins.
// - 1E40 at 3.6864 MHz (102400 Bd, 88.89 %, df 2/464) on an SJA1000 at 8 MHz: the nearest rate
//   is 8 MHz / 78, 1603 ppm fast (1641 ppm of the nominal 100000 Bd), at brp 6 and 13 quanta.
//   tseg1 11, tseg2 1 (92.31 %, 3.42 points) has SJW 1 and df 1/336: budget 2/336 less 1641 ppm,
//   4311 ppm. tseg1 10, tseg2 2 (84.62 %, 4.27 points, within 4.42) has SJW 2 and df 2/334, so
//   the VQ824T's 2/464 decides: 2/232 less 1641 ppm, 6980 ppm. The budget wins.
// - 1E00, the same at SJW 1 (df 1/360): both splits leave 2/360 less 1641 ppm, 3915 ppm, and
//   the nearer sample point wins.
TEST(MatchHost, WithinAPointOfTheNearestSamplePointTheLargestBudgetWins) {
    const Ratio fast = Ratio(8, 4875); // (8 MHz / 78 - 102400 Bd) / 100000 Bd
    const struct {
        const char* name;
        const char* host;
        std::int64_t host_clock_hz;
        std::int64_t cpu_hz;
        std::uint16_t BTR;
        std::int64_t nominal_bd;
        QuantaTiming timing;
        Ratio sample_point_difference_points;
        Ratio budget_ppm;
        const char* budget_text;
    } cases[] = {
        {"mcp251x: the nearest, the larger budget 6.25 points away",
         "mcp251x",
         8000000,
         16000000,
         0x1C40,
         500000,
         {1, 13, 2, 1},
         Ratio(0),
         Ppm(2, 320),
         "6250"},
        {"sja1000: a larger budget 4.27 points away",
         "sja1000",
         8000000,
         3686400,
         0x1E40,
         100000,
         {6, 10, 2, 2},
         Ratio(1100, 13) - Ratio(800, 9),
         Ppm(2, 232) - Ratio(1000000) * fast,
         "6980"},
        {"sja1000: equal budgets, the nearest",
         "sja1000",
         8000000,
         3686400,
         0x1E00,
         100000,
         {6, 11, 1, 1},
         Ratio(1200, 13) - Ratio(800, 9),
         Ppm(2, 360) - Ratio(1000000) * fast,
         "3915"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vq824tSetting setting{
            c.cpu_hz, ToQuantaTiming(codecs::DecodeVq824tBtr(c.BTR, ClockMhzOf(c.cpu_hz)))};
        const HostMatch match = MatchHost(Row(c.host), c.host_clock_hz, setting, c.nominal_bd);
        EXPECT_EQ(match.timing, c.timing);
        EXPECT_EQ(match.sample_point_difference_points, c.sample_point_difference_points);
        EXPECT_EQ(match.oscillator_budget_ppm, c.budget_ppm);
        EXPECT_EQ(DecimalText(*match.oscillator_budget_ppm, 0), c.budget_text);
    }
    // The nearest split's budget, which the second case leaves for the larger one.
    EXPECT_EQ(DecimalText(Ppm(2, 336) - Ratio(1000000) * fast, 0), "4311");
    // The MCP251x's registers: SJW 1 in CNF1, prop-seg 6 and phase-seg1 7 in CNF2.
    EXPECT_EQ(MatchHost(Row("mcp251x"), 8000000,
                        {16000000, ToQuantaTiming(codecs::DecodeVq824tBtr(0x1C40, 16))}, 500000)
                  .registers,
              (RegisterValues{{0x00, 0xB5, 0x01}, 3}));
}

// A split whose propagation fails has no budget and ranks below every split with one, however
// far that one's sample point. The VQ824T at 20 MHz for 250000 Bd with brp 2, tseg1 14, tseg2 5
// (75 %, tq 200 ns); an SJA1000 at 8 MHz matches its rate exactly at brp 2 and 16 quanta of
// 250 ns, brp 4 and 8 quanta, brp 8 and 4 quanta.
// - 2600 ns: the VQ824T holds 13 quanta and keeps phase segment 1 of 1 (df 1/510). Every split at
//   75 % (tseg1 11 of 250 ns, 5 of 500 ns, 2 of 1000 ns) is too short; the nearest that holds
//   it is tseg1 12, tseg2 3 (81.25 %, phase segment 1 of 1, SJW 1, df 1/410): budget 2/510.
// - 2800 ns: the VQ824T itself keeps no phase segment 1, no split has a budget, and the nearest
//   sample point with the most quanta wins: tseg1 11, tseg2 4 (75 %).
TEST(MatchHost, ASplitWithoutABudgetRanksBelowEverySplitWithOne) {
    const Vq824tSetting setting{20000000, {2, 14, 5, 1}};
    const HostMatch held = MatchHost(Row("sja1000"), 8000000, setting, 250000, 2600000);
    EXPECT_EQ(held.timing, (QuantaTiming{2, 12, 3, 1}));
    EXPECT_EQ(held.oscillator_budget_ppm, Ppm(2, 510));
    const HostMatch none = MatchHost(Row("sja1000"), 8000000, setting, 250000, 2800000);
    EXPECT_EQ(none.timing, (QuantaTiming{2, 11, 4, 1}));
    EXPECT_EQ(none.oscillator_budget_ppm, std::nullopt);
}

TEST(MatchHost, APropagationDelayBoundsTheHostsSjwAndAFarRateGetsNoCommand) {
    const Vq824tSetting setting{16000000, ToQuantaTiming(codecs::DecodeVq824tBtr(0x1C40, 16))};
    // 1500 ns: 12 quanta of 125 ns, ps1 1 left, so SJW 1.
    const HostMatch delayed = MatchHost(Row("mcp251x"), 8000000, setting, 500000, 1500000);
    EXPECT_EQ(delayed.timing, (QuantaTiming{1, 13, 2, 1}));
    EXPECT_EQ(delayed.registers, (RegisterValues{{0x00, 0xB5, 0x01}, 3}));
    // At 1.3 MHz no prescaler and segments come within 1 % of 500000 Bd.
    const HostMatch far = MatchHost(Row("bxcan"), 1300000, setting, 500000);
    EXPECT_EQ(far.ip_link, std::nullopt);
    EXPECT_EQ(far.warnings.size(), 1u);
}

// The command is offered for a host within 1 % of the VQ824T's real rate, that 1 % included.
TEST(MatchHost, OffersTheCommandUpToOnePercentOff) {
    const Vq824tSetting setting{16000000, ToQuantaTiming(codecs::DecodeVq824tBtr(0x1C40, 16))};
    const struct {
        const char* name;
        std::int64_t clock_hz;
        Ratio rate_difference_ppm;
        bool command;
    } cases[] = {
        {"1 % fast", 8080000, Ratio(10000), true},
        {"1 % slow", 7920000, Ratio(-10000), true},
        {"1.01 % fast", 8080800, Ratio(10100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HostMatch match = MatchHost(Row("c_can"), c.clock_hz, setting, 500000);
        EXPECT_EQ(match.rate_difference_ppm, c.rate_difference_ppm);
        EXPECT_EQ(match.ip_link.has_value(), c.command);
        // The other tools' forms stand beside the command only.
        EXPECT_EQ(match.systemd_networkd.has_value(), c.command);
        EXPECT_EQ(match.python_can.has_value(), c.command);
        EXPECT_EQ(match.warnings.size(), c.command ? 0u : 1u);
    }
}

// One match per controller row of an adapter, worked by hand. The VQ824T at 16 MHz takes 75 %
// at 1 MBd and 87.5 % below. Each host clock is one where clock / rate splits into prescaler x
// quanta in one way only that reaches that sample point exactly within the row's limits, so
// the answer rests on the rate and the sample point alone, not on the choice among settings
// equal in both: 87.5 % is 7/8 of 8 quanta (phase segment 2 of 1) or 14/16 (2); 75 % of 76
// quanta is 57/76. The SJW is the smallest of the row's largest and both phase segments.
TEST(MatchHost, EachAdapterRowAtAClockWithOneExactSetting) {
    struct Case {
        const char* host;
        std::int64_t clock_hz;
        std::uint16_t vq824t_btr; // at 16 MHz
        std::int64_t rate_bd;
        QuantaTiming timing;
        const char* ip_link;
        // The SJA1000's BTR0 and BTR1 of pcan_usb, which PCAN-Basic's word also carries.
        std::optional<RegisterValues> registers = std::nullopt;
        std::optional<std::uint16_t> pcan_basic = std::nullopt;
    };
    const Case cases[] = {
        // 37 = 37 x 8 only: 296 quanta would need a time segment 1 beyond 256.
        {"mcp251xfd",
         37000000,
         0x1C43,
         125000,
         {37, 6, 1, 1},
         "tq 1000 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
        {"m_can-3.0",
         41000000,
         0x1C43,
         125000,
         {41, 6, 1, 1},
         "tq 1000 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
        // 88 quanta at prescaler 1 (8 would need phase segment 2 of 1, below 3.1's 2).
        {"m_can-3.1",
         44000000,
         0x1C40,
         500000,
         {1, 76, 11, 11},
         "tq 23 prop-seg 38 phase-seg1 38 phase-seg2 11 sjw 11"},
        {"flexcan-fd",
         76000000,
         0x1440,
         1000000,
         {1, 56, 19, 16},
         "tq 13 prop-seg 28 phase-seg1 28 phase-seg2 19 sjw 16"},
        {"xilinx_canfd-1.0",
         82000000,
         0x1C41,
         250000,
         {41, 6, 1, 1},
         "tq 500 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
        {"xilinx_canfd-2.0",
         79000000,
         0x1C43,
         125000,
         {79, 6, 1, 1},
         "tq 1000 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
        // 800 = 50 x 16 (or 100 x 8, beyond its prescaler's 64).
        {"pcan_usb",
         8000000,
         0x1C71,
         10000,
         {50, 13, 2, 2},
         "tq 6250 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2",
         RegisterValues{{0x71, 0x1C}, 2},
         0x711C},
        {"pcan_usb_pro",
         54000000,
         0x1C41,
         250000,
         {27, 6, 1, 1},
         "tq 500 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
        {"pcan_usb_fd",
         82000000,
         0x1C41,
         250000,
         {41, 6, 1, 1},
         "tq 500 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
        // 32 = 2 x 16 at its step of 2 (4 x 8 would need phase segment 2 of 1).
        {"kvaser_usb_leaf",
         16000000,
         0x1C40,
         500000,
         {2, 13, 2, 2},
         "tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2"},
        {"kvaser_usb_ucii",
         8000000,
         0x1C40,
         500000,
         {1, 13, 2, 2},
         "tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2"},
        {"kvaser_usb_flex",
         24000000,
         0x1C40,
         500000,
         {3, 13, 2, 2},
         "tq 125 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2"},
        {"kvaser_usb_kcan",
         83000000,
         0x1C43,
         125000,
         {83, 6, 1, 1},
         "tq 1000 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
        {"kvaser_usb_rt",
         76000000,
         0x1C41,
         250000,
         {19, 13, 2, 2},
         "tq 250 prop-seg 6 phase-seg1 7 phase-seg2 2 sjw 2"},
        {"gs_usb-candlelight",
         46000000,
         0x1C41,
         250000,
         {23, 6, 1, 1},
         "tq 500 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
        {"gs_usb-candlelight-fd",
         43000000,
         0x1C43,
         125000,
         {43, 6, 1, 1},
         "tq 1000 prop-seg 3 phase-seg1 3 phase-seg2 1 sjw 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const Vq824tSetting setting{16000000,
                                    ToQuantaTiming(codecs::DecodeVq824tBtr(c.vq824t_btr, 16))};
        const HostMatch match = MatchHost(Row(c.host), c.clock_hz, setting, c.rate_bd);
        EXPECT_EQ(match.timing, c.timing);
        EXPECT_EQ(match.rate_difference_ppm, Ratio(0));
        EXPECT_EQ(match.sample_point_difference_points, Ratio(0));
        EXPECT_EQ(match.ip_link, "ip link set can0 type can " + std::string(c.ip_link));
        EXPECT_EQ(match.registers, c.registers);
        EXPECT_EQ(match.pcan_basic_btr0btr1, c.pcan_basic);
        EXPECT_TRUE(match.warnings.empty());
    }
}

// A host whose clock is divided before its prescaler (here the VQ824T itself, clocked at its CPU
// clock) is matched with its quanta of clock_divider * brp periods: its own setting, exactly.
TEST(MatchHost, AHostWithADividedClockMatchesAtItsRealRate) {
    const Vq824tSetting setting{16000000, ToQuantaTiming(codecs::DecodeVq824tBtr(0x1C40, 16))};
    const HostMatch match = MatchHost(kVq824tLimits, 16000000, setting, 500000);
    // 16 MHz / 2 / 16 quanta. Without the divider the same setting would seem to run at 1 MBd.
    EXPECT_EQ(match.rate_bd, Ratio(500000));
    EXPECT_EQ(match.rate_difference_ppm, Ratio(0));
    EXPECT_EQ(match.timing.brp, 1);
    // Counts the sync quantum too: 1 + 13 + 2.
    EXPECT_EQ(match.timing.nb_tq(), 16);
}

// The two forms of a setting, converted into each other, give the same figures: the list's in
// double, the bus's as exact fractions. Each row is a timing in whole quanta at a clock in Hz.
TEST(TimingForms, BothFormsGiveTheSameFigures) {
    struct Case {
        const char* name;
        const ControllerLimits* controller;
        std::int64_t clock_hz;
        QuantaTiming timing;
    };
    const Case cases[] = {
        {"VQ824T 1C40 at 16 MHz", &kVq824tLimits, 16000000, {1, 13, 2, 2}},
        {"VQ824T 7F3F at 20 MHz", &kVq824tLimits, 20000000, {64, 16, 8, 4}},
        {"VQ824T 1700 at 11.0592 MHz", &kVq824tLimits, 11059200, {1, 8, 2, 2}},
        {"VQ824T 5104 at 0.9 MHz, SJW 2", &kVq824tLimits, 900000, {5, 2, 6, 2}},
        {"sja1000 00 1C at 8 MHz", &Row("sja1000"), 8000000, {1, 13, 2, 1}},
        {"at91 at 99.5328 MHz", &Row("at91"), 99532800, {22, 6, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BitTiming timing = ToBitTiming(c.timing, *c.controller, ClockMhzOf(c.clock_hz));
        EXPECT_EQ(ToQuantaTiming(timing), c.timing);
        EXPECT_EQ(ClockHzOf(timing.clock_mhz), c.clock_hz);
        const BitTimingFigures inDouble = FiguresOf(timing, std::nullopt);
        const NodeFigures exact = NodeFiguresOf(*c.controller, c.clock_hz, c.timing);
        EXPECT_DOUBLE_EQ(inDouble.tq_ns, exact.tq_ns.ToDouble());
        EXPECT_EQ(inDouble.nb_tq, exact.nb_tq);
        EXPECT_DOUBLE_EQ(inDouble.rate_bd, exact.rate_bd.ToDouble());
        EXPECT_DOUBLE_EQ(inDouble.sample_point_percent, exact.sample_point_percent.ToDouble());
        const std::optional<Ratio> df =
            ToleranceOf(exact.nb_tq, c.timing.tseg1_tq, c.timing.tseg2_tq, c.timing.sjw_tq);
        ASSERT_TRUE(df.has_value());
        EXPECT_DOUBLE_EQ(*inDouble.tolerance_percent, (*df * Ratio(100)).ToDouble());
    }
}

// The two values differ by about 2 to the power -200, and as doubles both become 1. Multiplying
// crosswise would need some 200 bits, more than an Int128 has, so the comparison has to work
// without that product.
TEST(Ratio, ComparesExactlyWhereDoublesCannot) {
    const Ratio a(Int128(1) << 100, (Int128(1) << 100) + 1);
    const Ratio b((Int128(1) << 100) + 1, (Int128(1) << 100) + 2);
    EXPECT_LT(a, b);
    EXPECT_EQ(a.ToDouble(), b.ToDouble());
    // The sign may stand in the denominator and the fraction need not be reduced; equality still
    // holds.
    EXPECT_EQ(Ratio(-1, 3), Ratio(2, -6));
    EXPECT_LT(Ratio(-7, 2), Ratio(-10, 3));
    EXPECT_EQ(Ratio(7, 2).Ceil(), 4);
    // Rounds towards plus infinity, so a negative value moves towards zero: -3.5 becomes -3, not
    // -4.
    EXPECT_EQ(Ratio(-7, 2).Ceil(), -3);
    EXPECT_EQ(DecimalText(Ratio(-30000, 103), 2), "-291.26");
    // A half is rounded up to 1, not to the even neighbour 0.
    EXPECT_EQ(DecimalText(Ratio(1, 2), 0), "1");
}

// The text of a ratio rounds half away from zero, carries through nines, writes no "-0", and
// holds for numerators and denominators near the 128-bit limit (a bus of odd clocks makes them).
TEST(Ratio, DecimalTextOfAnyRatio) {
    constexpr Int128 kLargest = ~(Int128(1) << 127);
    struct Case {
        Ratio value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {Ratio(995, 1000), 2, "1.00"},
        {Ratio(-999, 1000), 2, "-1.00"},
        {Ratio(-4, 1000), 2, "0.00"},
        {Ratio(-5, 1000), 2, "-0.01"},
        {Ratio(19608, 1), 0, "19608"},
        {Ratio(kLargest, kLargest - 1), 2, "1.00"},
        {Ratio((kLargest - 1) / 2, kLargest), 0, "0"},
        {Ratio(kLargest / 2 + 1, kLargest), 0, "1"},
        {Ratio(-kLargest, 3), 0, "-56713727820156410577229101238628035242"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalText(c.value, c.decimals), c.text);
    }
}

} // namespace
