// The faults this program raises. Each one carries a sentence that can be shown to the user as
// it stands; exactly one place (the window layer's event filter, or the command line's main)
// turns a fault into a message, everything below it only throws.
#pragma once

#include <stdexcept>
#include <string>

namespace vq {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A numeric step that left the range of its type: a floating-point overflow, a division by
// zero, an invalid operation (NaN), or an integer beyond 16 bits.
class ArithmeticFault : public Error {
public:
    enum class Kind { Overflow, DivisionByZero, InvalidOperation };

    // `step` names what was being computed ("the bit time (Tbit)"); `cause` says in plain
    // words which input made it fail ("The baud rate is too small to compute with.").
    ArithmeticFault(Kind kind, std::string step, std::string cause = {});

    Kind kind() const noexcept { return kind_; }
    const std::string& step() const noexcept { return step_; }
    const std::string& cause() const noexcept { return cause_; }

private:
    Kind kind_;
    std::string step_;
    std::string cause_;
};

// A conversion or text operation called with an argument it cannot take, such as a negative
// repeat count or a text that is not "True" or "False".
class InvalidArgument : public Error {
public:
    using Error::Error;
};

} // namespace vq
