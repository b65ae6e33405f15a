// The shortest decimal text of a double, for records that programs read back.
#pragma once

#include <charconv>

namespace vq {

// Writes `value` exactly as std::to_chars(first, last, value, std::chars_format::fixed) does:
// the fewest significant digits that read back as `value` (the nearest of them where several
// would), in plain digits without an exponent, with the same result, errc::value_too_large
// included. Values of magnitude 1/32 to below 1E15 take an exact integer route that costs a
// fraction of the library's general one; all others are handed to the library.
std::to_chars_result ShortestFixedText(char* first, char* last, double value);

} // namespace vq
