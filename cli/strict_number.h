// Strict readers for the numbers of the command line: the whole text must be one decimal
// number, so that a typo ("16MHz", "16,5", "500 k") is a usage error instead of a wrong answer.
// The window reads its boxes more loosely (LeadingNumber: the longest number at the start);
// for every text both accept, these give the same double as that reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vq::cli {

// An optional sign, digits with at most one ".", at least one digit, and an optional exponent
// ("e"/"E", optional sign, digits): "11.0592", "1.6e1", ".5". Nothing else, no blanks.
std::optional<double> StrictDecimal(std::string_view text);

// A decimal number as above with an optional "k" (thousands) or "M" (millions) suffix:
// "500000", "500k", "1M", "62.5k". The suffix shifts the decimal exponent before the text is
// rounded to a double, so "500.5k" is exactly 500500.
std::optional<double> StrictBaudRate(std::string_view text);

// A whole baud rate as it is typed most shortly, which StrictBaudRate reads back: "1M", "500k",
// "83333".
std::string BaudRateText(double rate_bd);

// The CPU frequency in MHz that a user most likely meant by `value` when it looks like a
// frequency in Hz (from 0.1 MHz written in Hz up to the upper bound of the range), or none.
std::optional<double> MegahertzMeantByHertz(double value);

} // namespace vq::cli
