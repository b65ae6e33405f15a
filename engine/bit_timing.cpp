#include "bit_timing.h"

#include "result_texts.h"

namespace vq::engine {
namespace detail {

void RaiseFloatingPointFault(double result, const char* step, const char* cause) {
    throw ArithmeticFault(std::isnan(result) ? ArithmeticFault::Kind::InvalidOperation
                                             : ArithmeticFault::Kind::Overflow,
                          step, cause);
}

void RaiseIntegerOverflow(const char* step) {
    throw ArithmeticFault(ArithmeticFault::Kind::Overflow, step);
}

} // namespace detail

namespace {

// Turns what the search finds into window effects. The Tq text is the same on every line of
// one prescaler value and the real baud rate text on every line with the same quanta per bit,
// so both are written once and reused.
class TextVisitor {
public:
    TextVisitor(BitTimingSink& sink, double& BaudrateReal)
        : sink_(sink)
        , BaudrateReal_(BaudrateReal) {}

    void OscillatorPeriod(double ToscValue) { sink_.SetTosc(ToscText(ToscValue)); }
    void BitTime(double TbitValue) { sink_.SetTbit(TbitText(TbitValue)); }

    void Found(const Proposal& proposal) {
        BaudrateReal_ = proposal.BaudrateReal;
        sink_.AddLine(ProposalLine(proposal));
    }

private:
    BitTimingSink& sink_;
    double& BaudrateReal_;
};

} // namespace

void Calculate_it(double CpuFreqValue, double BaudrateValue, double& BaudrateReal,
                  BitTimingSink& sink) {
    sink.ClearList();
    TextVisitor visitor(sink, BaudrateReal);
    if (SearchBitTimings(CpuFreqValue, BaudrateValue, visitor) == 0) {
        sink.AddLine(std::string(kUnreachableLine));
    }
    sink.FocusCpuFreq();
}

} // namespace vq::engine
