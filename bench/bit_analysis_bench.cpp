// The details of one listed proposal (goal: within 50 ns), without and with a propagation delay,
// and the choice among the 24 lines of the longest list of the worked examples.
#include "engine/analysis/bit_analysis.h"
#include "engine/analysis/choice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using vq::engine::SearchInputs;

void DetailsOfOneProposal(benchmark::State& state, SearchInputs inputs, double t_prop_ns) {
    const vq::engine::Proposal proposal = vq::engine::ListProposals(inputs).front();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vq::engine::DetailsOf(proposal, inputs, t_prop_ns));
    }
}

void RecommendedAmongTheLines(benchmark::State& state, SearchInputs inputs) {
    const std::vector<vq::engine::ProposalDetails> details = vq::engine::ListDetails(inputs);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vq::engine::Recommended(details, {}, inputs.BaudrateValue));
    }
}

BENCHMARK_CAPTURE(DetailsOfOneProposal, 16MHz_500000Bd, SearchInputs{16, 500000}, 0.0);
BENCHMARK_CAPTURE(DetailsOfOneProposal, 16MHz_500000Bd_250ns, SearchInputs{16, 500000}, 250.0);
BENCHMARK_CAPTURE(DetailsOfOneProposal, 11_0592MHz_500000Bd, SearchInputs{11.0592, 500000}, 0.0);
BENCHMARK_CAPTURE(RecommendedAmongTheLines, 0_9MHz_10000Bd_24_lines, SearchInputs{0.9, 10000});

} // namespace
