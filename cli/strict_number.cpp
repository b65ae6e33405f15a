#include "cli/strict_number.h"

#include "engine/search/input_fields.h"
#include "runtime/conversions.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace vq::cli {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the run of digits of `text` that starts at `position`.
std::size_t DigitsFrom(std::string_view text, std::size_t position) {
    std::size_t end = position;
    while (end < text.size() && IsDigit(text[end])) {
        ++end;
    }
    return end - position;
}

// Where the exponent letter of a well-formed decimal stands (text.size() when it has none),
// or none when `text` is not a well-formed decimal.
std::optional<std::size_t> DecimalShape(std::string_view text) {
    std::size_t position = 0;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        ++position;
    }
    const std::size_t integerDigits = DigitsFrom(text, position);
    position += integerDigits;
    std::size_t fractionDigits = 0;
    if (position < text.size() && text[position] == '.') {
        ++position;
        fractionDigits = DigitsFrom(text, position);
        position += fractionDigits;
    }
    if (integerDigits + fractionDigits == 0) {
        return std::nullopt;
    }
    const std::size_t exponentMark = position;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
            ++position;
        }
        const std::size_t exponentDigits = DigitsFrom(text, position);
        if (exponentDigits == 0) {
            return std::nullopt;
        }
        position += exponentDigits;
    }
    if (position != text.size()) {
        return std::nullopt;
    }
    return exponentMark;
}

} // namespace

std::optional<double> StrictDecimal(std::string_view text) {
    if (!DecimalShape(text)) {
        return std::nullopt;
    }
    // A well-formed decimal has no blanks and nothing after it, so the window's reader takes
    // all of it: the same double by construction.
    return LeadingNumber(text);
}

std::string BaudRateText(double rate_bd) {
    const auto whole = static_cast<long long>(rate_bd);
    if (whole % 1000000 == 0) {
        return std::to_string(whole / 1000000) + "M";
    }
    if (whole % 1000 == 0) {
        return std::to_string(whole / 1000) + "k";
    }
    return std::to_string(whole);
}

std::optional<double> StrictBaudRate(std::string_view text) {
    int suffixExponent = 0;
    if (text.ends_with('k')) {
        suffixExponent = 3;
    } else if (text.ends_with('M')) {
        suffixExponent = 6;
    }
    if (suffixExponent == 0) {
        return StrictDecimal(text);
    }
    text.remove_suffix(1);
    const std::optional<std::size_t> exponentMark = DecimalShape(text);
    if (!exponentMark) {
        return std::nullopt;
    }
    // Rewrite "<mantissa>e<exponent + shift>" and read that, so the value is rounded once. The
    // exponent saturates far beyond the double range, where the outcome no longer changes.
    constexpr long long kExponentLimit = 1'000'000'000;
    long long exponent = 0;
    if (*exponentMark < text.size()) {
        std::string_view digits = text.substr(*exponentMark + 1);
        const bool negative = digits.front() == '-';
        if (digits.front() == '+' || digits.front() == '-') {
            digits.remove_prefix(1);
        }
        for (const char digit : digits) {
            exponent = std::min(kExponentLimit, exponent * 10 + (digit - '0'));
        }
        exponent = negative ? -exponent : exponent;
    }
    std::string shifted(text.substr(0, *exponentMark));
    shifted += 'e';
    shifted += std::to_string(exponent + suffixExponent);
    return LeadingNumber(shifted);
}

std::optional<double> MegahertzMeantByHertz(double value) {
    constexpr double kHertzPerMegahertz = 1e6;
    constexpr double kSmallestMeantMegahertz = 0.1;
    const double megahertz = value / kHertzPerMegahertz;
    if (megahertz >= kSmallestMeantMegahertz && megahertz <= engine::kCpuFreqField.upperBound) {
        return megahertz;
    }
    return std::nullopt;
}

} // namespace vq::cli
