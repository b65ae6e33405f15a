// The search with its texts against the bare search arithmetic, for the start values, an input
// with a half quantum and both window bounds, and an unreachable input.
#include "bench/engine_runs.h"

#include <benchmark/benchmark.h>

namespace {

using vq::bench::ArithmeticOnly;
using vq::bench::ListSink;

void FullRunWithTexts(benchmark::State& state, double cpuFreqMHz, double baudrateBd) {
    ListSink sink;
    double BaudrateReal = 0;
    for (auto _ : state) {
        vq::engine::Calculate_it(cpuFreqMHz, baudrateBd, BaudrateReal, sink);
        benchmark::DoNotOptimize(sink.lines());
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
