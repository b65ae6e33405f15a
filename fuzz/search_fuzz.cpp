// The whole search with its window texts, for any pair of inputs that the boxes accept: every
// line says what its proposal holds, the lines come in the documented order, each register
// value realises a baud rate near the wanted one, and only inputs too small to compute with
// fail.
#include "engine/search/bit_timing.h"
#include "engine/search/calculate_it.h"
#include "engine/search/input_fields.h"
#include "fuzz/fuzz_check.h"
#include "runtime/errors.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Below this, a period or the count of quanta can leave the double range, and products of the
// inputs can be subnormal, with fewer significant bits than the rate check assumes.
constexpr double kTooSmallToCompute = 1e-290;

using vq::fuzz::Check;
using vq::fuzz::Exact;
using vq::fuzz::ReferenceFixedText;

struct Effects {
    int clears = 0;
    int focuses = 0;
    std::string tosc;
    std::string tbit;
    std::vector<std::string> lines;
};

class RecordingSink final : public vq::engine::BitTimingSink {
public:
    explicit RecordingSink(Effects& effects)
        : effects_(effects) {}
    void ClearList() override { ++effects_.clears; }
    void SetTosc(std::string_view caption) override { effects_.tosc = caption; }
    void SetTbit(std::string_view caption) override { effects_.tbit = caption; }
    void AddLine(std::string_view line) override { effects_.lines.emplace_back(line); }
    void FocusCpuFreq() override { ++effects_.focuses; }

private:
    Effects& effects_;
};

struct ProposalList {
    std::vector<vq::engine::Proposal> proposals;
    void OscillatorPeriod(double) {}
    void BitTime(double) {}
    void Found(const vq::engine::Proposal& proposal) { proposals.push_back(proposal); }
};

// The line of `proposal` written independently of the program's own text code.
std::string ExpectedLine(const vq::engine::Proposal& p) {
    char start[64];
    std::snprintf(start, sizeof start, "->   BTR=%04X   Baudrate real=",
                  static_cast<unsigned>(static_cast<std::uint16_t>(p.BTR)));
    char counts[64];
    std::snprintf(counts, sizeof counts, "   Nb=%d   NTseg1=%d   NTseg2=%d   (Tq=", p.Nb, p.NTseg1,
                  p.NTseg2);
    return start + ReferenceFixedText(p.BaudrateReal, 0) + "   SP=" + ReferenceFixedText(p.SP, 2) +
           counts + ReferenceFixedText(p.Tq, 0) + " ns).";
}

void CheckProposal(const vq::engine::Proposal& p, double CpuFreqValue, double BaudrateValue) {
    const std::string which = "BRP=" + std::to_string(p.BRP) +
                              " NTseg1=" + std::to_string(p.NTseg1) + " at " + Exact(CpuFreqValue) +
                              " MHz, " + Exact(BaudrateValue) + " Bd";
    Check(p.BRP >= 0 && p.BRP <= 63 && p.NTseg1 >= 2 && p.NTseg1 <= 16 && p.NTseg2 >= 2 &&
              p.NTseg2 <= 8,
          "the fields lie in the register's ranges", which);
    Check(p.BTR == (p.NTseg2 - 1) * 4096 + (p.NTseg1 - 1) * 256 + p.BRP, "BTR holds the fields",
          which);
    Check(p.Nb == p.NTseg1 + p.NTseg2 + 1, "Nb counts the quanta of the bit", which);
    const int periodsPerBit = p.Nb * 2 * (p.BRP + 1);
    Check(p.BaudrateReal == CpuFreqValue * 1000000.0 / periodsPerBit,
          "the real baud rate is the clock over the periods of one bit", which);
    // The segments round the wanted number of quanta to whole ones: off by half a quantum at
    // most, so the real rate is within 0.5 / Nb of the wanted one.
    if (CpuFreqValue < kTooSmallToCompute || BaudrateValue < kTooSmallToCompute) {
        return;
    }
    const double deviation = std::fabs(p.BaudrateReal / BaudrateValue - 1.0);
    Check(deviation <= 0.5 / p.Nb + 1e-12, "the real baud rate is near the wanted one",
          which + ": " + Exact(p.BaudrateReal));
}

void CheckSearch(double CpuFreqValue, double BaudrateValue) {
    Effects effects;
    RecordingSink sink(effects);
    double BaudrateReal = -1;
    ProposalList list;
    try {
        vq::engine::Calculate_it(CpuFreqValue, BaudrateValue, BaudrateReal, sink);
        vq::engine::SearchBitTimings(CpuFreqValue, BaudrateValue, list);
    } catch (const vq::ArithmeticFault&) {
        // Only values so small that a period or the quanta count leave the double range.
        Check(CpuFreqValue < kTooSmallToCompute || BaudrateValue < kTooSmallToCompute,
              "an accepted pair fails only when too small to compute with",
              Exact(CpuFreqValue) + " MHz, " + Exact(BaudrateValue) + " Bd");
        return;
    }
    const std::string pair = Exact(CpuFreqValue) + " MHz, " + Exact(BaudrateValue) + " Bd";
    Check(effects.clears == 1 && effects.focuses == 1, "one run clears the list and focuses once",
          pair);
    Check(effects.tosc == ReferenceFixedText(1.0 / CpuFreqValue * 1000.0, 0),
          "Tosc is the oscillator period in whole ns", pair + ": " + effects.tosc);
    Check(effects.tbit == ReferenceFixedText(1.0 / BaudrateValue * 1000000.0, 3),
          "Tbit is the bit time in µs with three decimals", pair + ": " + effects.tbit);

    if (list.proposals.empty()) {
        Check(effects.lines.size() == 1 && effects.lines[0] == "Baudrate unreachable",
              "no proposal lists the single line Baudrate unreachable", pair);
        Check(BaudrateReal == -1, "no proposal leaves the real baud rate alone", pair);
        return;
    }
    Check(effects.lines.size() == list.proposals.size(), "one line per proposal", pair);
    for (std::size_t i = 0; i < list.proposals.size(); ++i) {
        const vq::engine::Proposal& p = list.proposals[i];
        CheckProposal(p, CpuFreqValue, BaudrateValue);
        Check(effects.lines[i] == ExpectedLine(p), "each line says what its proposal holds",
              effects.lines[i] + " instead of " + ExpectedLine(p));
        if (i > 0) {
            const vq::engine::Proposal& before = list.proposals[i - 1];
            Check(before.BRP < p.BRP || (before.BRP == p.BRP && before.NTseg1 < p.NTseg1),
                  "ascending BRP, then ascending NTseg1", pair);
        }
    }
    Check(BaudrateReal == list.proposals.back().BaudrateReal,
          "the real baud rate left behind is the last proposal's", pair);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    double CpuFreqValue = 0;
    double BaudrateValue = 0;
    if (input.ConsumeBool()) {
        // Texts, read by the boxes' own check.
        const std::string cpuText = input.ConsumeRandomLengthString(64);
        const std::string baudText = input.ConsumeRemainingBytesAsString();
        const vq::engine::CheckedInput cpu =
            vq::engine::CheckInput(vq::engine::kCpuFreqField, cpuText);
        const vq::engine::CheckedInput baud =
            vq::engine::CheckInput(vq::engine::kBaudrateField, baudText);
        if (!cpu.inRange || !baud.inRange) {
            return 0;
        }
        CpuFreqValue = cpu.value;
        BaudrateValue = baud.value;
    } else {
        // Any doubles in the accepted ranges, the smallest and the odd ones included.
        CpuFreqValue = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
        BaudrateValue = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
        if (!(CpuFreqValue > 0 && CpuFreqValue <= vq::engine::kCpuFreqField.upperBound &&
              BaudrateValue > 0 && BaudrateValue <= vq::engine::kBaudrateField.upperBound)) {
            return 0;
        }
    }
    CheckSearch(CpuFreqValue, BaudrateValue);
    return 0;
}
