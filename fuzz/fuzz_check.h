// What the fuzz targets share: ending the run on a broken property with a readable message
// (libFuzzer keeps the input that did it), and independent routes to the texts the program
// writes, built on the C library rather than on the program's own conversions.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vq::fuzz {

[[noreturn]] inline void Fail(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "broken: %.*s\n  %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void Check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds) {
        Fail(what, detail);
    }
}

// `value` as printf writes it with 17 significant digits, for messages.
inline std::string Exact(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// `value` (finite) with `decimals` decimals, rounded in two stages: printf's correctly
// rounded 15 significant digits ("%.14e"), then that decimal to the wanted decimals with
// halves away from zero, by hand on the digit string.
inline std::string ReferenceFixedText(double value, int decimals) {
    char scientific[40];
    std::snprintf(scientific, sizeof scientific, "%.14e", value);
    const std::string_view text(scientific);
    const bool negative = text.front() == '-';
    const std::size_t first = negative ? 1 : 0;
    // d.dddddddddddddde[+-]xx: fifteen digits and the decimal exponent of the first one.
    std::string digits;
    digits += text[first];
    digits += text.substr(first + 2, 14);
    const int exponent = std::atoi(scientific + text.find('e') + 1);

    // The digits are an integer D with value = D * 10^(exponent - 14); the result is
    // D * 10^(exponent - 14 + decimals) rounded to an integer.
    const int shift = exponent - 14 + decimals;
    std::string rounded;
    if (shift >= 0) {
        rounded = digits + std::string(static_cast<std::size_t>(shift), '0');
    } else if (-shift > 15) {
        rounded = "0";
    } else {
        rounded = "0" + digits.substr(0, static_cast<std::size_t>(15 + shift));
        if (digits[static_cast<std::size_t>(15 + shift)] >= '5') {
            std::size_t position = rounded.size();
            while (rounded[--position] == '9') {
                rounded[position] = '0';
            }
            ++rounded[position];
        }
    }
    rounded.erase(0, std::min(rounded.find_first_not_of('0'), rounded.size() - 1));

    // At least one digit before the point.
    const auto fraction = static_cast<std::size_t>(decimals);
    if (rounded.size() <= fraction) {
        rounded.insert(0, fraction + 1 - rounded.size(), '0');
    }
    if (fraction > 0) {
        rounded.insert(rounded.size() - fraction, ".");
    }
    const bool isZero = rounded.find_first_not_of("0.") == std::string::npos;
    return (negative && !isZero ? "-" : "") + rounded;
}

} // namespace vq::fuzz
