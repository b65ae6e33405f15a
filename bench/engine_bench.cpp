// The search with its texts against the bare search arithmetic, for the start values, an input
// with a half quantum and both window bounds, and an unreachable input.
#include "engine/bit_timing.h"
#include "engine/calculate_it.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Keeps the texts the way the window's list does, reusing its storage between runs.
class ListSink : public vq::engine::BitTimingSink {
public:
    void ClearList() override { count_ = 0; }
    void SetTosc(std::string_view caption) override { tosc_.assign(caption); }
    void SetTbit(std::string_view caption) override { tbit_.assign(caption); }
    void AddLine(std::string_view line) override {
        if (count_ == lines_.size()) {
            lines_.emplace_back();
        }
        lines_[count_++].assign(line);
    }
    void FocusCpuFreq() override { benchmark::DoNotOptimize(lines_.data()); }

private:
    std::vector<std::string> lines_;
    std::size_t count_ = 0;
    std::string tosc_;
    std::string tbit_;
};

struct ArithmeticOnly {
    double sum = 0;
    void OscillatorPeriod(double ToscValue) { sum += ToscValue; }
    void BitTime(double TbitValue) { sum += TbitValue; }
    void Found(const vq::engine::Proposal& p) { sum += p.SP + p.Tq + p.BaudrateReal + p.BTR; }
};

void FullRunWithTexts(benchmark::State& state, double cpuFreqMHz, double baudrateBd) {
    ListSink sink;
    double BaudrateReal = 0;
    for (auto _ : state) {
        vq::engine::Calculate_it(cpuFreqMHz, baudrateBd, BaudrateReal, sink);
    }
}

void BareSearch(benchmark::State& state, double cpuFreqMHz, double baudrateBd) {
    for (auto _ : state) {
        ArithmeticOnly visitor;
        benchmark::DoNotOptimize(vq::engine::SearchBitTimings(cpuFreqMHz, baudrateBd, visitor));
        benchmark::DoNotOptimize(visitor.sum);
    }
}

BENCHMARK_CAPTURE(FullRunWithTexts, 16MHz_500000Bd, 16.0, 500000.0);
BENCHMARK_CAPTURE(BareSearch, 16MHz_500000Bd, 16.0, 500000.0);
BENCHMARK_CAPTURE(FullRunWithTexts, 20MHz_400000Bd, 20.0, 400000.0);
BENCHMARK_CAPTURE(BareSearch, 20MHz_400000Bd, 20.0, 400000.0);
BENCHMARK_CAPTURE(FullRunWithTexts, 1MHz_1000000Bd_unreachable, 1.0, 1000000.0);
BENCHMARK_CAPTURE(BareSearch, 1MHz_1000000Bd_unreachable, 1.0, 1000000.0);

} // namespace
