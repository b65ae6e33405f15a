// The clock finder's sweep: 20,000 clocks (0.001 to 20 MHz in steps of 0.001 MHz) by the nine
// standard rates, ranked (goal: within 2 s).
#include "engine/analysis/clock_finder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void SweepOf20000ClocksBy9Rates(benchmark::State& state) {
    const std::vector<double> clocks = vq::engine::ClockRange(0.001, 20, 0.001);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            vq::engine::RankClocks(clocks, vq::engine::kStandardBaudRates, {}));
    }
    state.counters["clocks"] = static_cast<double>(clocks.size());
}

BENCHMARK(SweepOf20000ClocksBy9Rates)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
