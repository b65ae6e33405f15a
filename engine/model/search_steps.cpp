/*
 * Builds the ArithmeticFault for a result that Checked or Checked16 refuses: NaN becomes
 * InvalidOperation, an infinity or a 16-bit excess Overflow.
 */
#include "engine/model/search_steps.h"

namespace vq::engine::detail {

void RaiseFloatingPointFault(const FaultStep& step, double result) {
    throw ArithmeticFault(std::isnan(result) ? ArithmeticFault::Kind::InvalidOperation
                                             : ArithmeticFault::Kind::Overflow,
                          step);
}

void RaiseIntegerOverflow(const FaultStep& step) {
    throw ArithmeticFault(ArithmeticFault::Kind::Overflow, step);
}

} // namespace vq::engine::detail
