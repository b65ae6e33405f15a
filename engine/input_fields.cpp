/*
 * Reads a number and accepts it above 0 up to the field's bound; a refused value is returned too.
 */
#include "input_fields.h"

#include "conversions.h"

namespace vq::engine {

CheckedInput CheckInput(const InputField& field, std::string_view text) {
    const double value = LeadingNumber(text);
    return {value, value > 0 && value <= field.upperBound};
}

} // namespace vq::engine
