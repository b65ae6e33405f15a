// The bus check of 100 to 1,000 nodes (4,950 to 499,500 pairs), every one a VQ824T so that the
// best-setting search runs for each (goals: 100 nodes within 50 ms, 1,000 within 0.5 s). The
// nodes run at 16 MHz and up in steps of 4 kHz (100 nodes: 40 kHz) with their list's first
// setting, 500000 Bd, on a 10 m bus, with oscillators of 0 to 99 ppm. Beside it, the host match
// over the widest prescaler range of the table (bxcan, 1 to 1024) at 48 MHz.
#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/bus.h"
#include "engine/analysis/host_match.h"
#include "engine/controllers/controller_table.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

vq::engine::Bus BusOfVq824tNodes(int count) {
    vq::engine::Bus bus{500000, 10000, {}};
    for (int i = 0; i < count; ++i) {
        const std::int64_t clock_hz = 16000000 + 4000000 / count * i;
        const auto proposals = vq::engine::ListProposals(
            {static_cast<double>(clock_hz) / 1e6, static_cast<double>(bus.nominal_rate_bd)});
        const vq::engine::Proposal& first = proposals.front();
        bus.nodes.push_back({.name = "node " + std::to_string(i),
                             .controller = &vq::engine::kVq824tLimits,
                             .clock_hz = clock_hz,
                             .timing = {first.BRP + 1, first.NTseg1, first.NTseg2, 1},
                             .ppm = i % 100,
                             .delay_ps = 100000});
    }
    return bus;
}

void CheckBusOfVq824tNodes(benchmark::State& state) {
    const vq::engine::Bus bus = BusOfVq824tNodes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vq::engine::CheckBus(bus));
    }
}

BENCHMARK(CheckBusOfVq824tNodes)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

void MatchBxcanAt48MHzTo1C40At16MHz(benchmark::State& state) {
    const vq::engine::ControllerLimits& bxcan = *vq::engine::FindController("bxcan");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            vq::engine::MatchHost(bxcan, 48000000, {16000000, {1, 13, 2, 2}}, 500000));
    }
}

BENCHMARK(MatchBxcanAt48MHzTo1C40At16MHz)->Unit(benchmark::kMillisecond);

} // namespace
