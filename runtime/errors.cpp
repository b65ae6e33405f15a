#include "runtime/errors.h"

namespace vq {
namespace {

std::string describe(ArithmeticFault::Kind kind, const std::string& step,
                     const std::string& cause) {
    std::string what;
    switch (kind) {
    case ArithmeticFault::Kind::Overflow:
        what = "Arithmetic overflow";
        break;
    case ArithmeticFault::Kind::DivisionByZero:
        what = "Division by zero";
        break;
    case ArithmeticFault::Kind::InvalidOperation:
        what = "Invalid arithmetic operation";
        break;
    }
    what += " while computing " + step + ".";
    if (!cause.empty()) {
        what += " " + cause;
    }
    return what;
}

} // namespace

ArithmeticFault::ArithmeticFault(Kind kind, std::string step, std::string cause)
    : Error(describe(kind, step, cause))
    , kind_(kind)
    , step_(std::move(step))
    , cause_(std::move(cause)) {}

} // namespace vq
