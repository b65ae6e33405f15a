// The faults this program raises. Code below the user interface only throws them; the place
// that serves the user turns one into a message: the window layer's event handler runner
// shows what() in a message box, and the command line writes it to standard error.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vq {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What was being computed when an arithmetic fault struck, in the words of its message: the
// step ("the bit time (Tbit)") and, when an input is to blame, which one ("The baud rate is
// too small to compute with."), else nothing.
struct FaultStep {
    std::string_view name;
    std::string_view cause;
};

// A numeric step that left the range of its type: a floating-point overflow, an invalid
// operation (NaN), or an integer beyond 16 bits.
class ArithmeticFault : public Error {
public:
    enum class Kind { Overflow, InvalidOperation };

    // what() is ArithmeticFaultSentence(kind, step).
    ArithmeticFault(Kind kind, const FaultStep& step);

    Kind kind() const noexcept { return kind_; }
    const std::string& step() const noexcept { return step_; }

private:
    Kind kind_;
    std::string step_;
};

// The one sentence that reports an arithmetic fault: "Arithmetic overflow while computing the
// bit time (Tbit). The baud rate is too small to compute with."
std::string ArithmeticFaultSentence(ArithmeticFault::Kind kind, const FaultStep& step);

// An argument a function cannot take: an input outside the range the search is defined for, a
// negative repeat count, a text that is not "True" or "False".
class InvalidArgument : public Error {
public:
    using Error::Error;
};

} // namespace vq
