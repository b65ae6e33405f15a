#include "runtime/conversions.h"

#include "runtime/conversions_detail.h"
#include "runtime/errors.h"
#include "runtime/short_copy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace vq {
namespace {

constexpr int kSignificantDigits = 15;
constexpr int kMaxDecimals = 15;

bool isSkippedBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Exact powers of ten as doubles (10^0 .. 10^22 are all representable).
constexpr std::array<double, 16> kPow10Double = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

__extension__ typedef unsigned __int128 Uint128;

// Writes `digits` (an integer equal to the value times 10^decimals, without sign) with a "."
// placed `decimals` digits from the right and at least one digit before it.
std::string layoutFixed(bool negative, std::string_view digits, int decimals) {
    const std::size_t sign =
        negative && digits.find_first_not_of('0') != std::string_view::npos ? 1 : 0;
    const auto fractionLength = static_cast<std::size_t>(decimals);
    const std::size_t fractionDigits = std::min(digits.size(), fractionLength);
    const std::size_t integerDigits = digits.size() - fractionDigits;
    // At least one digit before the point; the places the digits leave free are zeros.
    const std::size_t integerLength = std::max<std::size_t>(integerDigits, 1);
    std::string text(sign + integerLength + (fractionLength > 0 ? 1 + fractionLength : 0), '0');
    if (sign != 0) {
        text.front() = '-';
    }
    CopyPiece(text.data() + sign + integerLength - integerDigits, digits.substr(0, integerDigits));
    if (fractionLength > 0) {
        text[sign + integerLength] = '.';
        CopyPiece(text.data() + text.size() - fractionDigits, digits.substr(integerDigits));
    }
    return text;
}

// Powers of ten 10^0 .. 10^19, all of which fit into 64 bits.
constexpr std::array<std::uint64_t, 20> kPow10Integer = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// The two-stage rounding done exactly in integers, for 1 <= |value| < 1E15. The value is
// m * 2^e exactly; m * 10^p (p = 14 - floor(log10 |value|)) shifted right by -e with round half
// to even is precisely the 15-significant-digit decimal; that integer is then rounded to the
// wanted decimals with halves away from zero. Writes the text at `destination` and returns the
// position after it.
char* writeFixedDecimalExact(char* destination, double value, int decimals) {
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);

    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int binaryExponent = static_cast<int>((bits >> 52) & 0x7FF) - 1075;

    // floor(log10 |value|): 1233 / 4096 is just below log10(2), so the estimate from the binary
    // exponent is exact or one too small.
    int exponent10 = ((binaryExponent + 52) * 1233) >> 12;
    if (exponent10 < kSignificantDigits - 1 && magnitude >= kPow10Double[exponent10 + 1]) {
        ++exponent10;
    }
    const int scale = kSignificantDigits - 1 - exponent10;

    // At most 10^15 (when the 15 digits round up to a new power of ten), so 64 bits hold it.
    std::uint64_t significant = 0;
    const Uint128 scaled = static_cast<Uint128>(mantissa) * kPow10Integer[scale];
    if (binaryExponent >= 0) {
        significant = static_cast<std::uint64_t>(scaled << binaryExponent);
    } else {
        // |value| >= 1 puts the shift in 1..52, so the bits shifted out fit 64 bits.
        const int shift = -binaryExponent;
        const std::uint64_t remainder =
            static_cast<std::uint64_t>(scaled) & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        significant = static_cast<std::uint64_t>(scaled >> shift);
        if (remainder > half || (remainder == half && (significant & 1) != 0)) {
            ++significant;
        }
    }

    // The value times 10^decimals, rounded, split at the point. Both parts stay below 10^16.
    std::uint64_t integerPart = 0;
    std::uint64_t fractionPart = 0;
    if (decimals >= scale) {
        // All 15 digits are kept; the decimals beyond them are zeros.
        integerPart = significant / kPow10Integer[scale];
        fractionPart = significant % kPow10Integer[scale] * kPow10Integer[decimals - scale];
    } else {
        const std::uint64_t divisor = kPow10Integer[scale - decimals];
        std::uint64_t rounded = significant / divisor;
        if ((significant % divisor) * 2 >= divisor) {
            ++rounded;
        }
        integerPart = rounded / kPow10Integer[decimals];
        fractionPart = rounded % kPow10Integer[decimals];
    }

    // |value| >= 1, so the integer part is never zero and the sign always stands.
    if (negative) {
        *destination++ = '-';
    }
    destination = std::to_chars(destination, destination + 20, integerPart).ptr;
    if (decimals > 0) {
        *destination++ = '.';
        for (int place = decimals; place > 0; --place, fractionPart /= 10) {
            destination[place - 1] = static_cast<char>('0' + fractionPart % 10);
        }
        destination += decimals;
    }
    return destination;
}

struct ScientificDigits {
    bool negative = false;
    std::string digits; // significant digits, first one non-zero
    int exponent = 0;   // value = d.ddd * 10^exponent
};

// `value` (finite, non-zero) as its significant digits and decimal exponent, either with
// `precision` significant digits or, for precision 0, the shortest that reads back.
ScientificDigits scientificDigits(double value, int precision) {
    std::array<char, 64> buffer{};
    const auto result =
        precision > 0
            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                            std::chars_format::scientific, precision - 1)
            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                            std::chars_format::scientific);
    const std::string_view text(buffer.data(),
                                static_cast<std::size_t>(result.ptr - buffer.data()));
    const auto exponentMark = text.find('e');

    ScientificDigits parts;
    parts.negative = std::signbit(value);
    for (char c : text.substr(0, exponentMark)) {
        if (isDigit(c)) {
            parts.digits += c;
        }
    }
    const auto exponentText = text.substr(exponentMark + 1);
    const char* first = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
    std::from_chars(first, exponentText.data() + exponentText.size(), parts.exponent);
    while (parts.digits.size() > 1 && parts.digits.back() == '0') {
        parts.digits.pop_back();
    }
    return parts;
}

int decimalsOfPattern(std::string_view pattern) {
    if (pattern == "0") {
        return 0;
    }
    if (pattern.size() >= 3 && pattern.substr(0, 2) == "0." &&
        pattern.find_first_not_of('0', 2) == std::string_view::npos) {
        return static_cast<int>(pattern.size()) - 2;
    }
    throw InvalidArgument("Unknown number pattern \"" + std::string(pattern) + "\".");
}

} // namespace

namespace detail {

std::string FixedDecimalTextGeneral(double value, int decimals) {
    if (value == 0) {
        return layoutFixed(false, "0", decimals);
    }
    ScientificDigits parts = scientificDigits(value, kSignificantDigits);
    parts.digits.resize(kSignificantDigits, '0');

    // Digits of the value times 10^decimals that stand before its decimal point.
    const int kept = parts.exponent + 1 + decimals;
    std::string rounded;
    if (kept >= kSignificantDigits) {
        rounded = parts.digits;
        rounded.append(static_cast<std::size_t>(kept - kSignificantDigits), '0');
    } else if (kept < 0) {
        rounded = "0";
    } else {
        rounded = "0";
        rounded.append(parts.digits, 0, static_cast<std::size_t>(kept));
        if (parts.digits[static_cast<std::size_t>(kept)] >= '5') {
            auto position = rounded.size();
            while (rounded[--position] == '9') {
                rounded[position] = '0';
            }
            ++rounded[position];
        }
        const auto firstNonZero = rounded.find_first_not_of('0');
        rounded = firstNonZero == std::string::npos ? "0" : rounded.substr(firstNonZero);
    }
    return layoutFixed(parts.negative, rounded, decimals);
}

} // namespace detail

double LeadingNumber(std::string_view text) {
    std::size_t position = 0;
    const auto skipBlanks = [&] {
        while (position < text.size() && isSkippedBlank(text[position])) {
            ++position;
        }
    };

    skipBlanks();
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }

    // The number is rewritten as "0.<significant digits>e<exponent>" into a fixed buffer, in
    // one pass over the text: leading zeros only move the exponent, and digits beyond the
    // first kKeptDigits count only by whether one of them is not zero, which a single "1"
    // after the kept ones stands for. That keeps the nearest double exact: every boundary
    // between two rounding outcomes of a double (halfway points, the overflow and underflow
    // thresholds) has at most 767 significant digits, so no boundary lies strictly between the
    // kept digits and the kept digits plus one unit in their last place, and the true value and
    // the rewritten one always lie in the same such interval (or are the same number).
    constexpr std::size_t kKeptDigits = 800;
    std::array<char, kKeptDigits + 32> number{'0', '.'};
    std::size_t length = 2;
    bool droppedNonZero = false;
    bool pointSeen = false;
    long long pointExponent = 0; // the value is 0.<significant digits> * 10^pointExponent
    for (;;) {
        skipBlanks();
        if (position >= text.size()) {
            break;
        }
        const char c = text[position];
        if (isDigit(c)) {
            if (length == 2 && c == '0') {
                // A leading zero: only one after the point moves the first significant digit.
                if (pointSeen) {
                    --pointExponent;
                }
            } else {
                if (!pointSeen) {
                    ++pointExponent;
                }
                if (length < 2 + kKeptDigits) {
                    number[length++] = c;
                } else {
                    droppedNonZero = droppedNonZero || c != '0';
                }
            }
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
        } else {
            break;
        }
        ++position;
    }
    if (length == 2) {
        return 0.0; // no digit, or only zeros
    }
    if (droppedNonZero) {
        number[length++] = '1';
    }

    // The exponent counts only when at least one digit follows its letter and sign. Its value
    // saturates far beyond the double range, where the outcome no longer changes.
    constexpr long long kExponentLimit = 1'000'000'000;
    long long exponent = 0;
    skipBlanks();
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        skipBlanks();
        bool exponentNegative = false;
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
            exponentNegative = text[position] == '-';
            ++position;
        }
        for (;;) {
            skipBlanks();
            if (position >= text.size() || !isDigit(text[position])) {
                break;
            }
            exponent = std::min(kExponentLimit, exponent * 10 + (text[position] - '0'));
            ++position;
        }
        if (exponentNegative) {
            exponent = -exponent;
        }
    }
    exponent += pointExponent;

    number[length++] = 'e';
    length = static_cast<std::size_t>(
        std::to_chars(number.data() + length, number.data() + number.size(), exponent).ptr -
        number.data());

    double magnitude = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + length, magnitude);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: decided by the place of the first significant
        // digit, 10^(exponent - 1).
        magnitude = exponent > 1 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (magnitude == 0.0) {
        return 0.0;
    }
    return negative ? -magnitude : magnitude;
}

std::string ShortDecimalText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (value == 0) {
        return "0";
    }
    ScientificDigits parts = scientificDigits(value, 0);
    if (parts.digits.size() > kSignificantDigits) {
        parts = scientificDigits(value, kSignificantDigits);
    }

    std::string text = parts.negative ? "-" : "";
    const auto digitCount = static_cast<int>(parts.digits.size());
    if (parts.exponent < -5 || parts.exponent >= kSignificantDigits) {
        text += parts.digits.front();
        if (digitCount > 1) {
            text += '.';
            text.append(parts.digits, 1);
        }
        text += parts.exponent < 0 ? "E-" : "E+";
        text += std::to_string(std::abs(parts.exponent));
    } else if (parts.exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-parts.exponent - 1), '0');
        text += parts.digits;
    } else if (digitCount <= parts.exponent + 1) {
        text += parts.digits;
        text.append(static_cast<std::size_t>(parts.exponent + 1 - digitCount), '0');
    } else {
        text.append(parts.digits, 0, static_cast<std::size_t>(parts.exponent + 1));
        text += '.';
        text.append(parts.digits, static_cast<std::size_t>(parts.exponent + 1));
    }
    return text;
}

char* WriteFixedDecimalText(char* destination, double value, int decimals) {
    if (decimals < 0 || decimals > kMaxDecimals) {
        throw InvalidArgument("A number can be written with 0 to 15 decimals only.");
    }
    if (!std::isfinite(value)) {
        throw ArithmeticFault(std::isnan(value) ? ArithmeticFault::Kind::InvalidOperation
                                                : ArithmeticFault::Kind::Overflow,
                              {"a number's text", {}});
    }
    const double magnitude = std::fabs(value);
    if (magnitude >= 1.0 && magnitude < 1e15) {
        return writeFixedDecimalExact(destination, value, decimals);
    }
    return CopyPiece(destination, detail::FixedDecimalTextGeneral(value, decimals));
}

std::string FixedDecimalText(double value, int decimals) {
    std::array<char, kFixedDecimalTextMaxLength> text;
    return std::string(text.data(), WriteFixedDecimalText(text.data(), value, decimals));
}

std::string WithoutTrailingZeros(std::string decimal) {
    if (decimal.find('.') != std::string::npos) {
        decimal.erase(decimal.find_last_not_of('0') + 1);
        if (decimal.back() == '.') {
            decimal.pop_back();
        }
    }
    return decimal;
}

std::optional<std::uint16_t> RegisterHexValue(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    std::uint16_t value = 0;
    const char* const last = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), last, value, 16);
    if (read.ec != std::errc() || read.ptr != last) {
        return std::nullopt;
    }
    return value;
}

std::string FixedDecimalText(double value, std::string_view pattern) {
    return FixedDecimalText(value, decimalsOfPattern(pattern));
}

std::string IntegerText(std::int32_t value) {
    std::array<char, 11> buffer;
    return std::string(buffer.data(), WriteIntegerText(buffer.data(), value));
}

std::string HexText(std::int32_t value) {
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::array<char, 8> buffer{};
    auto first = buffer.end();
    auto bits = static_cast<std::uint32_t>(value);
    do {
        *--first = kHexDigits[bits & 0xFU];
        bits >>= 4;
    } while (bits != 0);
    return std::string(first, buffer.end());
}

std::int16_t RoundHalfEven(double value, const FaultStep& step) {
    if (std::isnan(value)) {
        throw ArithmeticFault(ArithmeticFault::Kind::InvalidOperation, step);
    }
    double rounded = std::floor(value);
    const double fraction = value - rounded;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0.0)) {
        rounded += 1.0;
    }
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
          rounded <= std::numeric_limits<std::int16_t>::max())) {
        throw ArithmeticFault(ArithmeticFault::Kind::Overflow, step);
    }
    return static_cast<std::int16_t>(rounded);
}

std::string BoolText(bool value) {
    return value ? "True" : "False";
}

bool TextBool(std::string_view text) {
    const auto equalsIgnoringCase = [text](std::string_view word) {
        if (text.size() != word.size()) {
            return false;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c =
                text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
            if (c != word[i]) {
                return false;
            }
        }
        return true;
    };
    if (equalsIgnoringCase("true")) {
        return true;
    }
    if (equalsIgnoringCase("false")) {
        return false;
    }
    throw InvalidArgument("\"" + std::string(text) + "\" is neither True nor False.");
}

std::string RepeatChar(std::int32_t count, char character) {
    if (count < 0) {
        throw InvalidArgument("A character cannot be repeated a negative number of times.");
    }
    return std::string(static_cast<std::size_t>(count), character);
}

std::int32_t TextLength(std::string_view text) {
    std::int32_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

} // namespace vq
