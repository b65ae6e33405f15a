/*
 * Composes the message before the Error base is built, so what() carries the whole sentence.
 * FaultStep holds only views, so the fault copies the step name and keeps the cause solely inside
 * that message.
 */
#include "runtime/errors.h"

namespace vq {

std::string ArithmeticFaultSentence(ArithmeticFault::Kind kind, const FaultStep& step) {
    std::string sentence = kind == ArithmeticFault::Kind::Overflow ? "Arithmetic overflow"
                                                                   : "Invalid arithmetic operation";
    sentence += " while computing ";
    sentence += step.name;
    sentence += '.';
    if (!step.cause.empty()) {
        sentence += ' ';
        sentence += step.cause;
    }
    return sentence;
}

ArithmeticFault::ArithmeticFault(Kind kind, const FaultStep& step)
    : Error(ArithmeticFaultSentence(kind, step))
    , kind_(kind)
    , step_(step.name) {}

} // namespace vq
