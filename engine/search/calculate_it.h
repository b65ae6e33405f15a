// The run that fills the main window: the bit-timing search (engine/search/bit_timing.h) with its
// texts (engine/search/result_texts.h), told to the window through a sink of five effects.
#pragma once

#include <string_view>

namespace vq::engine {

// The five effects the search has on the main window, in the order it makes them. The texts
// are views that last only for the call: a sink that keeps one copies it.
class BitTimingSink {
public:
    virtual ~BitTimingSink() = default;
    virtual void ClearList() = 0;
    virtual void SetTosc(std::string_view caption) = 0;
    virtual void SetTbit(std::string_view caption) = 0;
    virtual void AddLine(std::string_view line) = 0;
    virtual void FocusCpuFreq() = 0;
};

// The search with its texts: clears the list, sets the Tosc and Tbit captions, adds one
// proposal line per proposal or the single line "Baudrate unreachable", and hands the focus to
// CpuFreq. CpuFreqValue is in MHz and BaudrateValue in Bd; inputs outside the ranges of the
// input boxes raise InvalidArgument before any effect. BaudrateReal receives the real baud
// rate (Bd) of each listed proposal in turn and is left alone when none is listed. An
// ArithmeticFault propagates; the effects made before it stay.
void Calculate_it(double CpuFreqValue, double BaudrateValue, double& BaudrateReal,
                  BitTimingSink& sink);

} // namespace vq::engine
