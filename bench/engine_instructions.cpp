// Runs the search with its texts, or the bare search arithmetic, a given number of times, for
// bench/engine_callgrind.sh to count the instructions of each. Only the two Repeat functions are
// counted, so start-up and the first run (which sizes the sink's storage) stay out.
//
//   engine_instructions texts|bare CPU_MHZ BAUD_BD RUNS
#include "bench/engine_runs.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

using vq::bench::ArithmeticOnly;
using vq::bench::ListSink;

__attribute__((noinline)) std::size_t RepeatTexts(ListSink& sink, double cpuFreqMHz,
                                                  double baudrateBd, int runs) {
    double BaudrateReal = 0;
    for (int run = 0; run < runs; ++run) {
        vq::engine::Calculate_it(cpuFreqMHz, baudrateBd, BaudrateReal, sink);
    }
    return sink.count();
}

__attribute__((noinline)) double RepeatBare(double cpuFreqMHz, double baudrateBd, int runs) {
    ArithmeticOnly visitor;
    for (int run = 0; run < runs; ++run) {
        vq::engine::SearchBitTimings(cpuFreqMHz, baudrateBd, visitor);
    }
    return visitor.sum;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: engine_instructions texts|bare CPU_MHZ BAUD_BD RUNS\n");
        return 2;
    }
    const std::string_view mode = argv[1];
    const double cpuFreqMHz = std::atof(argv[2]);
    const double baudrateBd = std::atof(argv[3]);
    const int runs = std::atoi(argv[4]);
    if (mode == "texts") {
        ListSink sink;
        double BaudrateReal = 0;
        vq::engine::Calculate_it(cpuFreqMHz, baudrateBd, BaudrateReal, sink);
        std::printf("%zu lines\n", RepeatTexts(sink, cpuFreqMHz, baudrateBd, runs));
    } else {
        std::printf("%g\n", RepeatBare(cpuFreqMHz, baudrateBd, runs));
    }
    return 0;
}
