/*
 * Checks the bit-timing search from three sides: the effects a run makes on its window, the
 * proposals the search tells a visitor, and the helpers beneath both, which are register coding,
 * texts and input checks. Calculate_it runs against a recording sink that turns its calls into one
 * ordered list of strings, so a wrong order, a missing line and a wrong text all show in one
 * comparison. SearchBitTimings runs with small visitors declared inside the tests, which check
 * each proposal as it arrives or collect it for comparison with the sink's lines. BaudrateReal
 * starts from a marker value, so a run that leaves it alone can be told from one that sets it. The
 * tests share constants but no changing state, so their order does not matter.
 */
#include "engine/analysis/bit_analysis.h"
#include "engine/codecs/vq824t_btr.h"
#include "engine/model/btr_register.h"
#include "engine/model/search_steps.h"
#include "engine/model/timing.h"
#include "engine/search/bit_timing.h"
#include "engine/search/calculate_it.h"
#include "engine/search/input_fields.h"
#include "engine/search/result_texts.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using vq::ArithmeticFault;
using vq::InvalidArgument;
using vq::engine::BtrFields;
using vq::engine::Calculate_it;
using vq::engine::HexFormat;
using vq::engine::Proposal;

// Serves both as an input that must be refused and as the value expected from a text such as
// 1e999, which is too large for a double.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A BaudrateReal that a run must leave as it was.
constexpr double kUntouched = 123456.0;

// Records the window effects of a run in the order they are made.
class RecordingSink : public vq::engine::BitTimingSink {
public:
    // One entry for each call, in call order. The expected lists in the tests depend on the exact
    // prefixes added below.
    std::vector<std::string> effects;

    void ClearList() override { effects.push_back("clear"); }
    // The caption is copied into a string of its own, because a string_view does not keep the
    // characters it points to alive after the call.
    void SetTosc(std::string_view caption) override {
        effects.push_back("Tosc " + std::string(caption));
    }
    void SetTbit(std::string_view caption) override {
        effects.push_back("Tbit " + std::string(caption));
    }
    // Lines get no prefix, so the expected texts of the list can be compared as they stand.
    void AddLine(std::string_view line) override { effects.emplace_back(line); }
    void FocusCpuFreq() override { effects.push_back("focus CpuFreq"); }
};

struct RunResult {
    std::vector<std::string> effects;
    double BaudrateReal;
};

// Runs one search with a fresh sink and a marked BaudrateReal. Faults are not caught here, so
// tests that expect one call Calculate_it themselves to be able to look at the sink afterwards.
RunResult calculate(double cpuFreqMHz, double baudrateBd) {
    RecordingSink sink;
    double BaudrateReal = kUntouched;
    Calculate_it(cpuFreqMHz, baudrateBd, BaudrateReal, sink);
    return {sink.effects, BaudrateReal};
}

// The worked examples: each run's full effects and the real baud rate it leaves behind.
struct WorkedExample {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within the table.
    const char* name;
    double cpuFreqMHz;
    double baudrateBd;
    // The oscillator period in whole nanoseconds, with a half rounded up: 1000 / 16 MHz = 62.5
    // gives "63", and 1000 / 19 MHz = 52.63 gives "53".
    const char* tosc;
    // The bit time in microseconds with three decimals: 1000000 / 6250 Bd gives "160.000".
    const char* tbit;
    // Worked for the first line at 16 MHz and 500000 Bd: BRP 0 gives a quantum of two periods, 125
    // ns, so the 2000 ns bit has 16 quanta, one more than NTseg1 + NTseg2 = 7 + 8. SP is (1 + 7) /
    // 16 = 50.00 percent. With a half quantum, SP still refers to the unrounded bit: at 19 MHz and
    // 1000000 Bd it is 3 / 9.5 = 31.58, although Nb shows 9.
    std::vector<std::string> lines;
    // The rate of the last proposal listed, since each one replaces the value before it. It stays
    // kUntouched when nothing is found.
    double BaudrateRealAfter;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// WorkedExample. Without it a failure would print the bytes of the struct instead of the case's
// name.
void PrintTo(const WorkedExample& example, std::ostream* out) {
    *out << example.name;
}

class CalculateIt : public testing::TestWithParam<WorkedExample> {};

TEST_P(CalculateIt, MakesTheFiveEffectsInOrder) {
    const WorkedExample& example = GetParam();
    // The three effects that come before the list; the tests that index into the effects rely on
    // the first line being at position 3.
    std::vector<std::string> expected{"clear", std::string("Tosc ") + example.tosc,
                                      std::string("Tbit ") + example.tbit};
    expected.insert(expected.end(), example.lines.begin(), example.lines.end());
    // The focus moves last, and also when the only line says that the baud rate is unreachable.
    expected.push_back("focus CpuFreq");

    const RunResult run = calculate(example.cpuFreqMHz, example.baudrateBd);
    EXPECT_EQ(run.effects, expected);
    // Doubles are compared exactly, so a rate that is not whole has to be written as an
    // expression. The 400000 Bd case ends on BRP 2 with 8 quanta, which is 2 * 3 * 8 = 48 clock
    // periods a bit, hence 20000000.0 / 48.0 and not the 416667 shown in its line.
    EXPECT_EQ(run.BaudrateReal, example.BaudrateRealAfter);
    // Catches state that one run might leave behind for the next, for instance a buffer that is
    // not emptied.
    EXPECT_EQ(calculate(example.cpuFreqMHz, example.baudrateBd).effects, run.effects)
        << "a second run must give the same effects";
}

// Lines when TsegTotal ends in one half (19 MHz, BRP 1 at 20 MHz / 400000 Bd): NTseg1 + NTseg2
// alternates between two whole numbers, and each line shows the real baud rate and quanta per
// bit of its own register value.
const WorkedExample kWorkedExamples[] = {
    {"StartValues_16MHz_500000Bd",
     16,
     500000,
     "63",
     "2.000",
     {"->   BTR=7600   Baudrate real=500000   SP=50.00"
      "   Nb=16   NTseg1=7   NTseg2=8   (Tq=125 ns).",
      "->   BTR=6700   Baudrate real=500000   SP=56.25"
      "   Nb=16   NTseg1=8   NTseg2=7   (Tq=125 ns).",
      "->   BTR=5800   Baudrate real=500000   SP=62.50"
      "   Nb=16   NTseg1=9   NTseg2=6   (Tq=125 ns).",
      "->   BTR=4900   Baudrate real=500000   SP=68.75"
      "   Nb=16   NTseg1=10   NTseg2=5   (Tq=125 ns).",
      "->   BTR=3A00   Baudrate real=500000   SP=75.00"
      "   Nb=16   NTseg1=11   NTseg2=4   (Tq=125 ns).",
      "->   BTR=2B00   Baudrate real=500000   SP=81.25"
      "   Nb=16   NTseg1=12   NTseg2=3   (Tq=125 ns).",
      "->   BTR=1C00   Baudrate real=500000   SP=87.50"
      "   Nb=16   NTseg1=13   NTseg2=2   (Tq=125 ns).",
      "->   BTR=4101   Baudrate real=500000   SP=37.50"
      "   Nb=8   NTseg1=2   NTseg2=5   (Tq=250 ns).",
      "->   BTR=3201   Baudrate real=500000   SP=50.00"
      "   Nb=8   NTseg1=3   NTseg2=4   (Tq=250 ns).",
      "->   BTR=2301   Baudrate real=500000   SP=62.50"
      "   Nb=8   NTseg1=4   NTseg2=3   (Tq=250 ns).",
      "->   BTR=1401   Baudrate real=500000   SP=75.00"
      "   Nb=8   NTseg1=5   NTseg2=2   (Tq=250 ns)."},
     500000.0},
    {"OnlyPrescalerZero_20MHz_1000000Bd",
     20,
     1000000,
     "50",
     "1.000",
     {"->   BTR=6100   Baudrate real=1000000   SP=30.00"
      "   Nb=10   NTseg1=2   NTseg2=7   (Tq=100 ns).",
      "->   BTR=5200   Baudrate real=1000000   SP=40.00"
      "   Nb=10   NTseg1=3   NTseg2=6   (Tq=100 ns).",
      "->   BTR=4300   Baudrate real=1000000   SP=50.00"
      "   Nb=10   NTseg1=4   NTseg2=5   (Tq=100 ns).",
      "->   BTR=3400   Baudrate real=1000000   SP=60.00"
      "   Nb=10   NTseg1=5   NTseg2=4   (Tq=100 ns).",
      "->   BTR=2500   Baudrate real=1000000   SP=70.00"
      "   Nb=10   NTseg1=6   NTseg2=3   (Tq=100 ns).",
      "->   BTR=1600   Baudrate real=1000000   SP=80.00"
      "   Nb=10   NTseg1=7   NTseg2=2   (Tq=100 ns)."},
     1000000.0},
    {"HalfQuantum_19MHz_1000000Bd",
     19,
     1000000,
     "53",
     "1.000",
     {"->   BTR=5100   Baudrate real=1055556   SP=31.58"
      "   Nb=9   NTseg1=2   NTseg2=6   (Tq=105 ns).",
      "->   BTR=5200   Baudrate real=950000   SP=42.11"
      "   Nb=10   NTseg1=3   NTseg2=6   (Tq=105 ns).",
      "->   BTR=3300   Baudrate real=1055556   SP=52.63"
      "   Nb=9   NTseg1=4   NTseg2=4   (Tq=105 ns).",
      "->   BTR=3400   Baudrate real=950000   SP=63.16"
      "   Nb=10   NTseg1=5   NTseg2=4   (Tq=105 ns).",
      "->   BTR=1500   Baudrate real=1055556   SP=73.68"
      "   Nb=9   NTseg1=6   NTseg2=2   (Tq=105 ns).",
      "->   BTR=1600   Baudrate real=950000   SP=84.21"
      "   Nb=10   NTseg1=7   NTseg2=2   (Tq=105 ns)."},
     950000.0},
    {"BothWindowBoundsAndHalf_20MHz_400000Bd",
     20,
     400000,
     "50",
     "2.500",
     {"->   BTR=7F00   Baudrate real=400000   SP=68.00"
      "   Nb=25   NTseg1=16   NTseg2=8   (Tq=100 ns).",
      "->   BTR=7201   Baudrate real=416667   SP=32.00"
      "   Nb=12   NTseg1=3   NTseg2=8   (Tq=200 ns).",
      "->   BTR=7301   Baudrate real=384615   SP=40.00"
      "   Nb=13   NTseg1=4   NTseg2=8   (Tq=200 ns).",
      "->   BTR=5401   Baudrate real=416667   SP=48.00"
      "   Nb=12   NTseg1=5   NTseg2=6   (Tq=200 ns).",
      "->   BTR=5501   Baudrate real=384615   SP=56.00"
      "   Nb=13   NTseg1=6   NTseg2=6   (Tq=200 ns).",
      "->   BTR=3601   Baudrate real=416667   SP=64.00"
      "   Nb=12   NTseg1=7   NTseg2=4   (Tq=200 ns).",
      "->   BTR=3701   Baudrate real=384615   SP=72.00"
      "   Nb=13   NTseg1=8   NTseg2=4   (Tq=200 ns).",
      "->   BTR=1801   Baudrate real=416667   SP=80.00"
      "   Nb=12   NTseg1=9   NTseg2=2   (Tq=200 ns).",
      "->   BTR=1901   Baudrate real=384615   SP=88.00"
      "   Nb=13   NTseg1=10   NTseg2=2   (Tq=200 ns).",
      "->   BTR=4102   Baudrate real=416667   SP=36.00"
      "   Nb=8   NTseg1=2   NTseg2=5   (Tq=300 ns).",
      "->   BTR=3202   Baudrate real=416667   SP=48.00"
      "   Nb=8   NTseg1=3   NTseg2=4   (Tq=300 ns).",
      "->   BTR=2302   Baudrate real=416667   SP=60.00"
      "   Nb=8   NTseg1=4   NTseg2=3   (Tq=300 ns).",
      "->   BTR=1402   Baudrate real=416667   SP=72.00"
      "   Nb=8   NTseg1=5   NTseg2=2   (Tq=300 ns)."},
     20000000.0 / 48.0},
    {"LowerWindowBound_16MHz_1000000Bd",
     16,
     1000000,
     "63",
     "1.000",
     {"->   BTR=4100   Baudrate real=1000000   SP=37.50"
      "   Nb=8   NTseg1=2   NTseg2=5   (Tq=125 ns).",
      "->   BTR=3200   Baudrate real=1000000   SP=50.00"
      "   Nb=8   NTseg1=3   NTseg2=4   (Tq=125 ns).",
      "->   BTR=2300   Baudrate real=1000000   SP=62.50"
      "   Nb=8   NTseg1=4   NTseg2=3   (Tq=125 ns).",
      "->   BTR=1400   Baudrate real=1000000   SP=75.00"
      "   Nb=8   NTseg1=5   NTseg2=2   (Tq=125 ns)."},
     1000000.0},
    {"LargestRegisterValue_20MHz_6250Bd",
     20,
     6250,
     "50",
     "160.000",
     {"->   BTR=7F3F   Baudrate real=6250   SP=68.00"
      "   Nb=25   NTseg1=16   NTseg2=8   (Tq=6400 ns)."},
     6250.0},
    {"Unreachable_1MHz_1000000Bd",
     1,
     1000000,
     "1000",
     "1.000",
     {"Baudrate unreachable"},
     kUntouched},
};

// The generator replaces the default numbering of the cases with their names, so that a single
// case can be picked by a test filter.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, CalculateIt, testing::ValuesIn(kWorkedExamples),
                         [](const auto& info) { return std::string(info.param.name); });

// An input that passes the range check but makes one step of the computation overflow.
struct FaultCase {
    const char* name;
    double cpuFreqMHz;
    double baudrateBd;
    // What the sink must hold when the fault arrives. Each caption is shown as soon as its value
    // is known, so this list grows with the step that fails: a fault in Tbit comes after the Tosc
    // caption.
    std::vector<std::string> effectsBeforeFault;
    const char* sentence;
};

void PrintTo(const FaultCase& faultCase, std::ostream* out) {
    *out << faultCase.name;
}

class CalculateItFault : public testing::TestWithParam<FaultCase> {};

TEST_P(CalculateItFault, StopsAtTheFailingStepAndKeepsEarlierEffects) {
    const FaultCase& c = GetParam();
    RecordingSink sink;
    double BaudrateReal = kUntouched;
    try {
        Calculate_it(c.cpuFreqMHz, c.baudrateBd, BaudrateReal, sink);
        // Ends the test at once, so the checks after the catch block are reached only when the
        // fault was thrown.
        FAIL() << "no fault";
    } catch (const ArithmeticFault& fault) {
        EXPECT_EQ(fault.kind(), ArithmeticFault::Kind::Overflow);
        EXPECT_STREQ(fault.what(), c.sentence);
    }
    // The sink lives outside the try block so that its effects can still be read here. Nothing is
    // rolled back, and the focus effect is missing because the run never got to its end.
    EXPECT_EQ(sink.effects, c.effectsBeforeFault);
    // These faults strike before a first proposal exists, so no real baud rate may have been
    // written.
    EXPECT_EQ(BaudrateReal, kUntouched);
}

// One step in each case passes the largest double, about 1.8e308. Tosc: 1000 / 1e-307 is 1e310 ns.
// Tbit: 1000000 / 1e-303 is 1e309 microseconds. TsegTotal: Tbit is 1e308 microseconds and still
// fits, but divided into quanta of 100 ns it gives 1e309. Tq: Tosc is 1e308 ns and still fits, but
// a quantum of two periods is 2e308. The long captions expect plain zeros after the leading
// digits, not the exact digits of the binary value.
INSTANTIATE_TEST_SUITE_P(
    TinyInputs, CalculateItFault,
    testing::Values(
        FaultCase{"OscillatorPeriod",
                  1e-307,
                  500000,
                  {"clear"},
                  "Arithmetic overflow while computing the oscillator period (Tosc). The CPU "
                  "frequency is too small to compute with."},
        FaultCase{"BitTime",
                  16,
                  1e-303,
                  {"clear", "Tosc 63"},
                  "Arithmetic overflow while computing the bit time (Tbit). The baud rate is too "
                  "small to compute with."},
        FaultCase{"TsegTotal",
                  20,
                  1e-302,
                  {"clear", "Tosc 50", "Tbit 1" + std::string(308, '0') + ".000"},
                  "Arithmetic overflow while computing the number of time quanta (TsegTotal). "
                  "The baud rate is too small to compute with at this CPU frequency."},
        FaultCase{
            "TimeQuantum",
            1e-305,
            3.125e-301,
            {"clear", "Tosc 1" + std::string(308, '0'), "Tbit 32" + std::string(305, '0') + ".000"},
            "Arithmetic overflow while computing the time quantum (Tq). The CPU frequency "
            "is too small to compute with."}),
    [](const auto& info) { return std::string(info.param.name); });

// The search is defined for the ranges of the input boxes; outside them it refuses to run
// instead of listing proposals, before any effect.
TEST(CalculateIt, RefusesInputsOutOfRangeBeforeAnyEffect) {
    // The bounds are tried from both sides, with 20.000001 and 1000001 just above the upper ones
    // and 0 on the excluded lower one. NaN makes every ordered comparison false, so a check
    // written as "below or above the range" would let it through; the check has to ask whether the
    // value is inside.
    const std::tuple<double, double, const char*> cases[] = {
        {40, 500000, "Freq. must be in range ]0;20]"},
        {-16, 500000, "Freq. must be in range ]0;20]"},
        {0, 500000, "Freq. must be in range ]0;20]"},
        {20.000001, 500000, "Freq. must be in range ]0;20]"},
        {std::nan(""), 500000, "Freq. must be in range ]0;20]"},
        {kInfinity, 500000, "Freq. must be in range ]0;20]"},
        {16, 1000001, "Baudrate must be in range ]0;1.000.000]"},
        {16, 0, "Baudrate must be in range ]0;1.000.000]"},
        {16, -500000, "Baudrate must be in range ]0;1.000.000]"},
        {16, std::nan(""), "Baudrate must be in range ]0;1.000.000]"}};
    for (const auto& [cpu, baud, message] : cases) {
        RecordingSink sink;
        double BaudrateReal = kUntouched;
        try {
            Calculate_it(cpu, baud, BaudrateReal, sink);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run and the
            // sink is checked for this one too.
            ADD_FAILURE() << cpu << " MHz, " << baud << " Bd: no fault";
        } catch (const InvalidArgument& fault) {
            EXPECT_STREQ(fault.what(), message) << cpu << " MHz, " << baud << " Bd";
        }
        // Not even "clear" may be recorded, in contrast to the overflow cases, which fail after
        // the list is cleared.
        EXPECT_TRUE(sink.effects.empty()) << cpu << " MHz, " << baud << " Bd";
        EXPECT_EQ(BaudrateReal, kUntouched);

        // A visitor that fails the test when it is told anything. The search takes any type with
        // these three members, so no base class is needed.
        struct Untold {
            void OscillatorPeriod(double) { ADD_FAILURE() << "told the oscillator period"; }
            void BitTime(double) { ADD_FAILURE() << "told the bit time"; }
            void Found(const Proposal&) { ADD_FAILURE() << "told a proposal"; }
        } visitor;
        // Calls the search directly to show that it refuses by itself and does not depend on
        // Calculate_it to check the ranges.
        EXPECT_THROW(vq::engine::SearchBitTimings(cpu, baud, visitor), InvalidArgument);
    }
}

// Over a grid of inputs, every proposal describes its own register value, and that register
// value realises the wanted baud rate to the nearest time quantum.
TEST(SearchBitTimings, EveryProposalIsItsRegisterValueWithItsFiguresNearTheWantedRate) {
    struct Checker {
        double cpuFreqMHz = 0;
        double baudrateBd = 0;
        // Below the smallest possible key, which is 2 for BRP 0 and NTseg1 2, so the first
        // proposal passes the order check.
        int lastKey = -1;
        void OscillatorPeriod(double) {}
        void BitTime(double) {}
        void Found(const Proposal& p) {
            const BtrFields fields = vq::engine::DecodeBtr(static_cast<std::uint16_t>(p.BTR));
            EXPECT_EQ(fields.BRP, p.BRP);
            // The search does not vary SJW; its proposals leave those two bits at zero.
            EXPECT_EQ(fields.SJW, 0);
            EXPECT_EQ(fields.NTseg1, p.NTseg1);
            EXPECT_EQ(fields.NTseg2, p.NTseg2);
            // The coding itself allows segments of one quantum, but the search does not propose
            // them.
            EXPECT_GE(p.NTseg1, 2);
            EXPECT_GE(p.NTseg2, 2);
            // Its setting in whole numbers, taken without decoding, is the register's.
            const auto& codec = vq::engine::codecs::kVq824tBtrCodec;
            EXPECT_EQ(
                vq::engine::ToQuantaTiming(p),
                codec.decode({{static_cast<std::uint16_t>(p.BTR)}, 1}, vq::engine::kVq824tLimits))
                << p.BTR;

            // The list's figures are bit for bit those of the register's bit-timing value, and
            // its bit is at most half a quantum away from the wanted one.
            const vq::engine::BitTimingFigures figures = vq::engine::FiguresOf(
                vq::engine::codecs::DecodeVq824tBtr(static_cast<std::uint16_t>(p.BTR), cpuFreqMHz),
                baudrateBd);
            EXPECT_EQ(p.Nb, figures.nb_tq) << p.BTR;
            EXPECT_EQ(p.Tq, figures.tq_ns) << p.BTR;
            EXPECT_EQ(p.BaudrateReal, figures.rate_bd) << p.BTR;
            const double wantedQuanta = 1e9 / baudrateBd / figures.tq_ns;
            // The bound is reached exactly when the bit ends in half a quantum: at 20 MHz, 400000
            // Bd and BRP 1 the wanted 12.5 quanta become 12 or 13. The small extra margin absorbs
            // rounding in the divisions.
            EXPECT_LE(std::abs(figures.nb_tq - wantedQuanta), 0.5 + 1e-9) << p.BTR;

            // NTseg1 is at most 16, so a factor of 100 keeps the two parts apart and the key sorts
            // by BRP first, then by NTseg1. Demanding a strictly greater key also rules out
            // duplicates.
            const int key = p.BRP * 100 + p.NTseg1;
            EXPECT_GT(key, lastKey) << "search order";
            lastKey = key;
        }
    };
    // Steps of 0.5 are exact in binary, so the loop does reach 20.0, the upper bound that is still
    // allowed.
    for (double cpu = 0.5; cpu <= 20.0; cpu += 0.5) {
        for (double baud : {5000.0, 10000.0, 33333.0, 50000.0, 83333.0, 100000.0, 125000.0,
                            250000.0, 400000.0, 500000.0, 800000.0, 1000000.0}) {
            // A new checker for each pair of inputs, because the order starts again with each
            // search. A pair without proposals passes, as nothing is reported to check.
            Checker checker{cpu, baud};
            vq::engine::SearchBitTimings(cpu, baud, checker);
        }
    }
}

// The list line is written straight into one buffer; here it is built again from its fifteen
// pieces with the plain conversions.
TEST(ProposalLine, JoinsTheFifteenPiecesOfItsProposal) {
    // Keeps copies of the proposals in search order, so that each index matches a line in the
    // sink's list.
    struct Collector {
        std::vector<Proposal> proposals;
        void OscillatorPeriod(double) {}
        void BitTime(double) {}
        void Found(const Proposal& p) { proposals.push_back(p); }
    };
    for (const double cpu : {1.0, 7.3728, 16.0, 19.0, 20.0}) {
        for (const double baud : {6250.0, 10000.0, 33333.0, 125000.0, 400000.0, 1000000.0}) {
            Collector collector;
            vq::engine::SearchBitTimings(cpu, baud, collector);
            const std::vector<std::string> effects = calculate(cpu, baud).effects;
            // Four effects surround the list: clear, Tosc, Tbit and focus. When nothing is found,
            // the unreachable message still takes one line, hence at least 1. This has to be an
            // ASSERT, since the loop below would otherwise index past the end of a list that is
            // too short.
            ASSERT_EQ(effects.size(), 4 + std::max<std::size_t>(collector.proposals.size(), 1));
            for (std::size_t index = 0; index < collector.proposals.size(); ++index) {
                const Proposal& p = collector.proposals[index];
                const std::string pieces =
                    "->   BTR=" + HexFormat(p.BTR, 4) +
                    "   Baudrate real=" + vq::FixedDecimalText(p.BaudrateReal, "0") +
                    "   SP=" + vq::FixedDecimalText(p.SP, "0.00") +
                    "   Nb=" + vq::IntegerText(p.Nb) + "   NTseg1=" + vq::IntegerText(p.NTseg1) +
                    "   NTseg2=" + vq::IntegerText(p.NTseg2) +
                    "   (Tq=" + vq::FixedDecimalText(p.Tq, "0") + " ns).";
                // The first three entries are clear, Tosc and Tbit, so proposal 0 is entry 3.
                EXPECT_EQ(effects[3 + index], pieces);
            }
        }
    }
}

struct RegisterCase {
    const char* name;
    BtrFields fields;
    std::uint16_t BTR;
};

TEST(Btr, EncodesAndDecodesEveryField) {
    // The register holds NTseg2 - 1 from bit 12, NTseg1 - 1 from bit 8, SJW from bit 6 and BRP in
    // the low six bits. For {1, 3, 4, 3} that is 0x2000 + 0x0300 + 0x00C0 + 0x0001 = 0x23C1.
    const RegisterCase cases[] = {{"smallest listed", {0, 0, 2, 2}, 0x1100},
                                  {"start value", {0, 0, 7, 8}, 0x7600},
                                  {"largest listed", {63, 0, 16, 8}, 0x7F3F},
                                  {"with SJW", {1, 3, 4, 3}, 0x23C1},
                                  {"segments of one quantum", {5, 0, 1, 1}, 0x0005}};
    for (const RegisterCase& c : cases) {
        EXPECT_EQ(static_cast<std::uint16_t>(vq::engine::EncodeBtr(c.fields)), c.BTR) << c.name;
        // Decodes the expected constant rather than the encoded result, so that matching errors in
        // both directions cannot cancel out.
        const BtrFields decoded = vq::engine::DecodeBtr(c.BTR);
        EXPECT_EQ(std::tie(decoded.BRP, decoded.SJW, decoded.NTseg1, decoded.NTseg2),
                  std::tie(c.fields.BRP, c.fields.SJW, c.fields.NTseg1, c.fields.NTseg2))
            << c.name;
    }
    // Bit 15 belongs to no field.
    const BtrFields all = vq::engine::DecodeBtr(0xFFFF);
    // Each field comes out at its largest value, and the set bit 15 must not leak into NTseg2,
    // which would then exceed 8.
    EXPECT_EQ(
        std::tie(all.BRP, all.SJW, all.NTseg1, all.NTseg2),
        std::make_tuple(std::int16_t{63}, std::int16_t{3}, std::int16_t{16}, std::int16_t{8}));
}

TEST(Btr, RefusesFieldsOutsideTheirBits) {
    // Each row moves one field of a valid setting just past its bits. The segments are stored less
    // one, so 17 and 9 are the first values too large, and 0 would be stored as -1.
    const BtrFields outside[] = {{64, 0, 2, 2}, {-1, 0, 2, 2}, {0, 4, 2, 2},
                                 {0, 0, 17, 2}, {0, 0, 0, 2},  {0, 0, 2, 9}};
    for (const BtrFields& fields : outside) {
        EXPECT_THROW((void)vq::engine::EncodeBtr(fields), InvalidArgument)
            << fields.BRP << " " << fields.SJW << " " << fields.NTseg1 << " " << fields.NTseg2;
    }
}

TEST(ArithmeticFaultSentence, NamesTheKindTheStepAndItsCause) {
    EXPECT_EQ(vq::ArithmeticFaultSentence(ArithmeticFault::Kind::Overflow, vq::engine::kTbitStep),
              "Arithmetic overflow while computing the bit time (Tbit). The baud rate is too "
              "small to compute with.");
    // With an empty cause the sentence ends after the step, with no second sentence or trailing
    // space.
    EXPECT_EQ(vq::ArithmeticFaultSentence(ArithmeticFault::Kind::InvalidOperation,
                                          {"a number's text", {}}),
              "Invalid arithmetic operation while computing a number's text.");
}

TEST(HexFormat, PadsToTheWantedDigitsOrGivesNothing) {
    // The length is a minimum that is filled with zeros and also a limit: 255 needs two digits, so
    // asking for one gives an empty text, not a cut "F".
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
    // A text that is empty or too small for a double counts as 0 and fails at the open lower
    // bound, while 1e999 becomes infinity and fails at the upper one. 1E-303 is accepted here
    // although the bit time then overflows, so passing this check does not spare a caller from
    // handling ArithmeticFault.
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
        {&kBaudrateField, "1e999", kInfinity, false},
        {&kBaudrateField, "1e-999", 0, false}};
    for (const auto& [field, text, value, inRange] : cases) {
        const auto checked = CheckInput(*field, text);
        // The value is compared for refused texts as well, because the number read is returned
        // along with the verdict.
        EXPECT_EQ(checked.value, value) << text;
        EXPECT_EQ(checked.inRange, inRange) << text;
    }
}

} // namespace
