#include "engine/search/calculate_it.h"

#include "engine/search/bit_timing.h"
#include "engine/search/result_texts.h"
#include "runtime/conversions.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vq::engine {
namespace {

// A whole-number text kept for reuse, written without a string of its own.
class NumberText {
public:
    void Write(double value) {
        size_ = static_cast<std::size_t>(WriteFixedDecimalText(chars_.data(), value, 0) -
                                         chars_.data());
    }
    std::string_view view() const { return {chars_.data(), size_}; }

private:
    std::array<char, kFixedDecimalTextMaxLength> chars_;
    std::size_t size_ = 0;
};

// Turns what the search finds into window effects. Each line is written into one reused
// buffer. The Tq text is the same on every line of one prescaler value, and the real baud rate
// text on every line with the same quanta per bit, so each is written once and reused.
class TextVisitor {
public:
    TextVisitor(BitTimingSink& sink, double& BaudrateReal)
        : sink_(sink)
        , BaudrateReal_(BaudrateReal) {}

    void OscillatorPeriod(double ToscValue) { sink_.SetTosc(ToscText(ToscValue)); }
    void BitTime(double TbitValue) { sink_.SetTbit(TbitText(TbitValue)); }

    void Found(const Proposal& proposal) {
        if (proposal.BRP != textsBRP_) {
            textsBRP_ = proposal.BRP;
            tqText_.Write(proposal.Tq);
            baudrateTexts_[0].Nb = baudrateTexts_[1].Nb = 0;
        }
        BaudrateReal_ = proposal.BaudrateReal;
        sink_.AddLine(lineWriter_.Write(proposal, BaudrateRealText(proposal), tqText_.view()));
    }

private:
    // One prescaler value has at most two quanta-per-bit counts (two when TsegTotal ends in
    // one half), so two remembered texts cover it.
    struct BaudrateText {
        std::int16_t Nb = 0;
        NumberText text;
    };

    std::string_view BaudrateRealText(const Proposal& proposal) {
        for (BaudrateText& entry : baudrateTexts_) {
            if (entry.Nb == proposal.Nb) {
                return entry.text.view();
            }
        }
        BaudrateText& entry = baudrateTexts_[baudrateTexts_[0].Nb == 0 ? 0 : 1];
        entry.Nb = proposal.Nb;
        entry.text.Write(proposal.BaudrateReal);
        return entry.text.view();
    }

    BitTimingSink& sink_;
    double& BaudrateReal_;
    std::int16_t textsBRP_ = -1;
    NumberText tqText_;
    std::array<BaudrateText, 2> baudrateTexts_;
    ProposalLineWriter lineWriter_;
};

} // namespace

void Calculate_it(double CpuFreqValue, double BaudrateValue, double& BaudrateReal,
                  BitTimingSink& sink) {
    RequireInputsInRange(CpuFreqValue, BaudrateValue);
    sink.ClearList();
    TextVisitor visitor(sink, BaudrateReal);
    if (SearchBitTimings(CpuFreqValue, BaudrateValue, visitor) == 0) {
        sink.AddLine(kUnreachableLine);
    }
    sink.FocusCpuFreq();
}

} // namespace vq::engine
