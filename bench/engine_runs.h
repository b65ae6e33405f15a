// What the engine benchmarks run: the search with its texts into a sink that keeps the lines as
// the window's list does, and the bare search arithmetic.
#pragma once

#include "engine/search/bit_timing.h"
#include "engine/search/calculate_it.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vq::bench {

// Keeps the texts the way the window's list does, reusing its storage between runs.
class ListSink : public engine::BitTimingSink {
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
    const std::string* lines() const { return lines_.data(); }

private:
    std::vector<std::string> lines_;
    std::size_t count_ = 0;
    std::string tosc_;
    std::string tbit_;
};

// The search's arithmetic alone: every number of every proposal, added up.
struct ArithmeticOnly {
    double sum = 0;
    void OscillatorPeriod(double ToscValue) { sum += ToscValue; }
    void BitTime(double TbitValue) { sum += TbitValue; }
    void Found(const engine::Proposal& p) { sum += p.SP + p.Tq + p.BaudrateReal + p.BTR; }
};

} // namespace vq::bench
