// Conversions between numbers and texts used by the search, its result texts and the input
// boxes. None of them looks at the process locale: "." is always the decimal point, and no
// text carries a thousands separator. Texts are UTF-8.
#pragma once

#include "runtime/errors.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

// The longest number at the start of `text`: an optional sign, digits with at most one ".",
// and an exponent ("e"/"E", optional sign) that counts only when digits follow it. Blanks,
// tabs and line feeds are skipped wherever they stand ("500 000" reads 500000). No number
// gives 0. Never fails: a number beyond the double range reads as +/-infinity, one too small
// for a double reads as 0.
double LeadingNumber(std::string_view text);

// The shortest decimal text, at most 15 significant digits, that reads back as `value`
// (0.1 gives "0.1", 500000 gives "500000"). Values below 1E-5 or from 1E+15 on are written
// with an exponent ("1E-303"). Infinity and NaN give "Infinity", "-Infinity" and "NaN".
std::string ShortDecimalText(double value);

// `value` with as many decimals as `pattern` has zeros after its point ("0", "0.00",
// "0.000"). Rounding is done in two stages, in decimal: first the value is written with 15
// significant digits, then that decimal is rounded to the pattern's decimals with halves away
// from zero. So 62.5 gives "63" with "0", and 0.285 (binary 0.28499999...) gives "0.29" with
// "0.00". Throws InvalidArgument for any other pattern and ArithmeticFault for infinity/NaN.
std::string FixedDecimalText(double value, std::string_view pattern);

// The same rounding with the number of decimals given directly (0 to 15).
std::string FixedDecimalText(double value, int decimals);

// The longest text of FixedDecimalText: a sign, the 309 integer digits of the largest double,
// a point and 15 decimals.
inline constexpr std::size_t kFixedDecimalTextMaxLength = 326;

// FixedDecimalText(value, decimals) written at `destination`, which has room for
// kFixedDecimalTextMaxLength characters; returns the position after it. For texts assembled
// in one buffer without a string per number.
char* WriteFixedDecimalText(char* destination, double value, int decimals);

// `decimal` without the zeros that end its fraction, nor its point when nothing follows it:
// "137.500" gives "137.5", "16.00" gives "16"; a text without a point stays as it is.
std::string WithoutTrailingZeros(std::string decimal);

// Decimal digits, a "-" for negative values, no leading blank.
std::string IntegerText(std::int32_t value);

// IntegerText(value) written at `destination`, which has room for 11 characters; returns the
// position after it. Numbers below 100, the segment lengths and counts of a setting, take a
// short way.
inline char* WriteIntegerText(char* destination, std::int32_t value) {
    if (value >= 0 && value < 100) {
        const auto number = static_cast<unsigned>(value);
        if (number >= 10) {
            *destination++ = static_cast<char>('0' + number / 10);
        }
        *destination++ = static_cast<char>('0' + number % 10);
        return destination;
    }
    return std::to_chars(destination, destination + 11, value).ptr;
}

// Upper-case hexadecimal digits, no prefix, no leading zeros ("0" for zero). A negative
// value is written as its 32-bit two's complement.
std::string HexText(std::int32_t value);

// A register value written as 1 to 4 hexadecimal digits, either case, with or without "0x"
// ("1C", "0x1c40"); nothing for any other text.
std::optional<std::uint16_t> RegisterHexValue(std::string_view text);

// Nearest integer, exact halves to the even neighbour (2.5 gives 2, -0.5 gives 0). Throws
// ArithmeticFault, Overflow when the result lies outside the signed 16-bit range and
// InvalidOperation for NaN; `step` is the computation that message names.
std::int16_t RoundHalfEven(double value, const FaultStep& step = {"a whole number", {}});

// "True" or "False".
std::string BoolText(bool value);

// The reverse of BoolText; letter case is ignored. Throws InvalidArgument for any other text.
bool TextBool(std::string_view text);

// `character` repeated `count` times; 0 gives the empty text. Throws InvalidArgument for a
// negative count.
std::string RepeatChar(std::int32_t count, char character);

// The number of characters (Unicode code points) of a UTF-8 text.
std::int32_t TextLength(std::string_view text);

} // namespace vq
