// Runs the search with its texts, or the bare search arithmetic, a given number of times, for
// bench/engine_callgrind.sh to count the instructions of each. Only the two Repeat functions are
// counted, so start-up and the first run (which sizes the sink's storage) stay out.
//
//   engine_instructions texts|bare CPU_MHZ BAUD_BD RUNS
#include "engine/bit_timing.h"
#include "engine/calculate_it.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Keeps the lines the way the window's list does, reusing its storage between runs.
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
    void FocusCpuFreq() override {}
    std::size_t count() const { return count_; }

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

} // namespace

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
