// Internals of the conversions that tests compare against each other.
#pragma once

#include <string>

namespace vq::detail {

// FixedDecimalText by way of the general decimal route (std::to_chars with 15 significant
// digits, then rounding of the digit string). The public function takes an exact integer
// route for the values the search produces and must agree with this one everywhere.
std::string FixedDecimalTextGeneral(double value, int decimals);

} // namespace vq::detail
