/*
 * Throws a field's own range message as InvalidArgument when RequireInputsInRange refuses its
 * value.
 */
#include "engine/search/bit_timing.h"

#include "runtime/errors.h"

#include <string>

namespace vq::engine::detail {

void RaiseInputOutOfRange(const InputField& field) {
    throw InvalidArgument(std::string(field.rangeMessage));
}

} // namespace vq::engine::detail
