/*
 * Turns a typed text into a number plus a verdict against one field's range.
 */
#include "engine/search/input_fields.h"

#include "runtime/conversions.h"

namespace vq::engine {

CheckedInput CheckInput(const InputField& field, std::string_view text) {
    const double value = LeadingNumber(text);
    return {value, InRange(field, value)};
}

} // namespace vq::engine
