#include "engine/bit_timing.h"
#include "engine/calculate_it.h"
#include "engine/input_fields.h"
#include "engine/result_texts.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

using vq::ArithmeticFault;
using vq::engine::Calculate_it;
using vq::engine::HexFormat;

// Records the window effects of a run in the order they are made.
class RecordingSink : public vq::engine::BitTimingSink {
public:
    std::vector<std::string> effects;

    void ClearList() override { effects.push_back("clear"); }
    void SetTosc(std::string_view caption) override {
        effects.push_back("Tosc " + std::string(caption));
    }
    void SetTbit(std::string_view caption) override {
        effects.push_back("Tbit " + std::string(caption));
    }
    void AddLine(std::string_view line) override { effects.emplace_back(line); }
    void FocusCpuFreq() override { effects.push_back("focus CpuFreq"); }
};

struct RunResult {
    std::vector<std::string> effects;
    double BaudrateReal;
};

RunResult calculate(double cpuFreqMHz, double baudrateBd, double BaudrateReal = 0.0) {
    RecordingSink sink;
    Calculate_it(cpuFreqMHz, baudrateBd, BaudrateReal, sink);
    return {sink.effects, BaudrateReal};
}

std::vector<std::string> expectedRun(const std::string& tosc, const std::string& tbit,
                                     std::vector<std::string> lines) {
    std::vector<std::string> effects{"clear", "Tosc " + tosc, "Tbit " + tbit};
    effects.insert(effects.end(), lines.begin(), lines.end());
    effects.push_back("focus CpuFreq");
    return effects;
}

TEST(CalculateIt, ListsTheStartValuesInSearchOrder) {
    const RunResult run = calculate(16, 500000);
    EXPECT_EQ(run.effects, expectedRun("63", "2.000",
                                       {"->   BTR=7600   Baudrate real=500000   SP=50.00   Nb=16   "
                                        "NTseg1=7   NTseg2=8   (Tq=125 ns).",
                                        "->   BTR=6700   Baudrate real=500000   SP=56.25   Nb=16   "
                                        "NTseg1=8   NTseg2=7   (Tq=125 ns).",
                                        "->   BTR=5800   Baudrate real=500000   SP=62.50   Nb=16   "
                                        "NTseg1=9   NTseg2=6   (Tq=125 ns).",
                                        "->   BTR=4900   Baudrate real=500000   SP=68.75   Nb=16   "
                                        "NTseg1=10   NTseg2=5   (Tq=125 ns).",
                                        "->   BTR=3A00   Baudrate real=500000   SP=75.00   Nb=16   "
                                        "NTseg1=11   NTseg2=4   (Tq=125 ns).",
                                        "->   BTR=2B00   Baudrate real=500000   SP=81.25   Nb=16   "
                                        "NTseg1=12   NTseg2=3   (Tq=125 ns).",
                                        "->   BTR=1C00   Baudrate real=500000   SP=87.50   Nb=16   "
                                        "NTseg1=13   NTseg2=2   (Tq=125 ns).",
                                        "->   BTR=4101   Baudrate real=500000   SP=37.50   Nb=8   "
                                        "NTseg1=2   NTseg2=5   (Tq=250 ns).",
                                        "->   BTR=3201   Baudrate real=500000   SP=50.00   Nb=8   "
                                        "NTseg1=3   NTseg2=4   (Tq=250 ns).",
                                        "->   BTR=2301   Baudrate real=500000   SP=62.50   Nb=8   "
                                        "NTseg1=4   NTseg2=3   (Tq=250 ns).",
                                        "->   BTR=1401   Baudrate real=500000   SP=75.00   Nb=8   "
                                        "NTseg1=5   NTseg2=2   (Tq=250 ns)."}));
    EXPECT_EQ(run.effects[3].size(), 92U);
    EXPECT_EQ(run.BaudrateReal, 500000.0);
    EXPECT_EQ(calculate(16, 500000).effects, run.effects) << "a second run must not append";
}

TEST(CalculateIt, TwentyMegahertzAtOneMegabaud) {
    const RunResult run = calculate(20, 1000000);
    ASSERT_EQ(run.effects.size(), 3U + 6U + 1U);
    EXPECT_EQ(run.effects[1], "Tosc 50");
    EXPECT_EQ(run.effects[2], "Tbit 1.000");
    EXPECT_EQ(run.effects[3], "->   BTR=6100   Baudrate real=1000000   SP=30.00   Nb=10   NTseg1=2 "
                              "  NTseg2=7   (Tq=100 ns).");
    EXPECT_EQ(run.effects[8], "->   BTR=1600   Baudrate real=1000000   SP=80.00   Nb=10   NTseg1=7 "
                              "  NTseg2=2   (Tq=100 ns).");
}

// When TsegTotal ends in one half, NTseg1 + NTseg2 alternates between two whole numbers; each
// line's real baud rate and quanta per bit are those of its own register value.
TEST(CalculateIt, HalfQuantumLinesShowTheirOwnBaudRate) {
    const RunResult run = calculate(19, 1000000);
    EXPECT_EQ(run.effects, expectedRun("53", "1.000",
                                       {"->   BTR=5100   Baudrate real=1055556   SP=31.58   Nb=9   "
                                        "NTseg1=2   NTseg2=6   (Tq=105 ns).",
                                        "->   BTR=5200   Baudrate real=950000   SP=42.11   Nb=10   "
                                        "NTseg1=3   NTseg2=6   (Tq=105 ns).",
                                        "->   BTR=3300   Baudrate real=1055556   SP=52.63   Nb=9   "
                                        "NTseg1=4   NTseg2=4   (Tq=105 ns).",
                                        "->   BTR=3400   Baudrate real=950000   SP=63.16   Nb=10   "
                                        "NTseg1=5   NTseg2=4   (Tq=105 ns).",
                                        "->   BTR=1500   Baudrate real=1055556   SP=73.68   Nb=9   "
                                        "NTseg1=6   NTseg2=2   (Tq=105 ns).",
                                        "->   BTR=1600   Baudrate real=950000   SP=84.21   Nb=10   "
                                        "NTseg1=7   NTseg2=2   (Tq=105 ns)."}));
    EXPECT_EQ(run.BaudrateReal, 950000.0);
}

TEST(CalculateIt, BothWindowBoundsAreSearched) {
    // 20 MHz / 400000 Bd: BRP 0 at exactly 24.0, BRP 1 at 11.5 (half case), BRP 2 at 7.333.
    const RunResult upper = calculate(20, 400000);
    ASSERT_EQ(upper.effects.size(), 3U + 13U + 1U);
    EXPECT_EQ(upper.effects[2], "Tbit 2.500");
    EXPECT_EQ(upper.effects[3], "->   BTR=7F00   Baudrate real=400000   SP=68.00   Nb=25   "
                                "NTseg1=16   NTseg2=8   (Tq=100 ns).");
    const char* const brp1[] = {"7201", "7301", "5401", "5501", "3601", "3701", "1801", "1901"};
    for (int i = 0; i < 8; ++i) {
        const std::string& line = upper.effects[4 + i];
        const bool twelveQuanta = i % 2 == 0;
        EXPECT_EQ(line.substr(0, 13), std::string("->   BTR=") + brp1[i]);
        EXPECT_NE(line.find(twelveQuanta ? "Baudrate real=416667" : "Baudrate real=384615"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(twelveQuanta ? "Nb=12 " : "Nb=13 "), std::string::npos) << line;
        EXPECT_NE(line.find("NTseg1=" + std::to_string(3 + i) + " "), std::string::npos) << line;
    }

    // 16 MHz / 1000000 Bd: BRP 0 at exactly 7.0.
    const RunResult lower = calculate(16, 1000000);
    ASSERT_EQ(lower.effects.size(), 3U + 4U + 1U);
    EXPECT_EQ(lower.effects[1], "Tosc 63");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lower.effects[3 + i].substr(0, 13),
                  std::string("->   BTR=") + std::to_string(4100 - 900 * i));
        EXPECT_NE(lower.effects[3 + i].find("Nb=8   "), std::string::npos);
        EXPECT_NE(lower.effects[3 + i].find("(Tq=125 ns)."), std::string::npos);
    }
}

TEST(CalculateIt, LargestRegisterValueAtTheLastPrescaler) {
    EXPECT_EQ(calculate(20, 6250).effects,
              expectedRun("50", "160.000",
                          {"->   BTR=7F3F   Baudrate real=6250   SP=68.00   Nb=25   NTseg1=16   "
                           "NTseg2=8   (Tq=6400 ns)."}));
}

TEST(CalculateIt, UnreachableKeepsTheLastRealBaudRate) {
    const RunResult run = calculate(1, 1000000, 123456.0);
    EXPECT_EQ(run.effects, expectedRun("1000", "1.000", {"Baudrate unreachable"}));
    EXPECT_EQ(run.BaudrateReal, 123456.0);
}

struct FaultCase {
    const char* name;
    double cpuFreqMHz;
    double baudrateBd;
    std::vector<std::string> effectsBeforeFault;
    const char* step;
};

void PrintTo(const FaultCase& faultCase, std::ostream* out) {
    *out << faultCase.name;
}

class CalculateItFault : public testing::TestWithParam<FaultCase> {};

TEST_P(CalculateItFault, StopsAtTheFailingStepAndKeepsEarlierEffects) {
    const FaultCase& c = GetParam();
    RecordingSink sink;
    double BaudrateReal = 7.0;
    try {
        Calculate_it(c.cpuFreqMHz, c.baudrateBd, BaudrateReal, sink);
        FAIL() << "no fault";
    } catch (const ArithmeticFault& fault) {
        EXPECT_EQ(fault.kind(), ArithmeticFault::Kind::Overflow);
        EXPECT_EQ(fault.step(), c.step);
        EXPECT_NE(std::string(fault.what()).find("too small to compute with"), std::string::npos);
    }
    EXPECT_EQ(sink.effects, c.effectsBeforeFault);
    EXPECT_EQ(BaudrateReal, 7.0);
}

INSTANTIATE_TEST_SUITE_P(
    TinyInputs, CalculateItFault,
    testing::Values(
        FaultCase{"BitTime", 16, 1e-303, {"clear", "Tosc 63"}, "the bit time (Tbit)"},
        FaultCase{"TsegTotal",
                  20,
                  1e-302,
                  {"clear", "Tosc 50", "Tbit " + vq::FixedDecimalText(1e308, "0.000")},
                  "the number of time quanta (TsegTotal)"},
        FaultCase{"OscillatorPeriod", 1e-307, 500000, {"clear"}, "the oscillator period (Tosc)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Over a grid of inputs, every listed proposal must be self-consistent: its register fields,
// its quanta per bit and its real baud rate all describe the same setting.
TEST(SearchBitTimings, EveryProposalDescribesItsOwnRegisterValue) {
    struct Checker {
        double cpuFreqMHz = 0;
        int lastKey = -1;
        void OscillatorPeriod(double) {}
        void BitTime(double) {}
        void Found(const vq::engine::Proposal& p) {
            EXPECT_GE(p.NTseg1, 2);
            EXPECT_LE(p.NTseg1, 16);
            EXPECT_GE(p.NTseg2, 2);
            EXPECT_LE(p.NTseg2, 8);
            EXPECT_EQ(p.BTR & 0x3F, p.BRP);
            EXPECT_EQ(((p.BTR >> 8) & 0xF) + 1, p.NTseg1);
            EXPECT_EQ(((p.BTR >> 12) & 0x7) + 1, p.NTseg2);
            EXPECT_EQ(p.Nb, p.NTseg1 + p.NTseg2 + 1);
            EXPECT_EQ(p.BaudrateReal, cpuFreqMHz * 1000000.0 / (p.Nb * 2 * (p.BRP + 1)));
            const int key = p.BRP * 100 + p.NTseg1;
            EXPECT_GT(key, lastKey) << "search order";
            lastKey = key;
        }
    };
    for (double cpu = 0.5; cpu <= 20.0; cpu += 0.5) {
        for (double baud : {5000.0, 10000.0, 33333.0, 50000.0, 83333.0, 100000.0, 125000.0,
                            250000.0, 400000.0, 500000.0, 800000.0, 1000000.0}) {
            Checker checker{cpu};
            vq::engine::SearchBitTimings(cpu, baud, checker);
        }
    }
}

TEST(HexFormat, PadsToTheWantedDigitsOrGivesNothing) {
    const std::tuple<std::int32_t, std::int16_t, const char*> cases[] = {
        {0x7F3F, 4, "7F3F"}, {10, 4, "000A"}, {0, 4, "0000"}, {255, 2, "FF"}, {255, 1, ""}};
    for (const auto& [value, length, expected] : cases) {
        EXPECT_EQ(HexFormat(value, length), expected) << value << " in " << length;
    }
}

TEST(CheckInput, AcceptsTheOpenLowerAndClosedUpperBound) {
    using vq::engine::CheckInput;
    using vq::engine::kBaudrateField;
    using vq::engine::kCpuFreqField;
    const std::tuple<const vq::engine::InputField*, const char*, double, bool> cases[] = {
        {&kCpuFreqField, "", 0, false},
        {&kCpuFreqField, "0", 0, false},
        {&kCpuFreqField, "-5", -5, false},
        {&kCpuFreqField, "20", 20, true},
        {&kCpuFreqField, "21", 21, false},
        {&kCpuFreqField, ".5", 0.5, true},
        {&kBaudrateField, "1000000", 1e6, true},
        {&kBaudrateField, "1000001", 1000001, false},
        {&kBaudrateField, "1e6", 1e6, true},
        {&kBaudrateField, "1E-303", 1e-303, true},
        {&kBaudrateField, "1e999", std::numeric_limits<double>::infinity(), false},
        {&kBaudrateField, "1e-999", 0, false}};
    for (const auto& [field, text, value, inRange] : cases) {
        const auto checked = CheckInput(*field, text);
        EXPECT_EQ(checked.value, value) << text;
        EXPECT_EQ(checked.inRange, inRange) << text;
    }
}

} // namespace
