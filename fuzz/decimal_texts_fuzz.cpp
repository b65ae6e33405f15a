// The decimal and hexadecimal texts against routes through printf and strtod: the shortest
// text reads back, the fixed texts round in two decimal stages, whole numbers round half to
// even, and hexadecimal texts pad or give up as documented.
#include "engine/search/result_texts.h"
#include "fuzz/fuzz_check.h"
#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using vq::fuzz::Check;
using vq::fuzz::Exact;

// Each fuzz input is decoded into one double, a decimal count, two integers and a pattern string,
// and the four checks then run on them one after another. A check calls the conversion under test
// and compares its text or number with one built separately, through snprintf, strtod or
// nearbyint. Where a conversion may throw, the check decides for itself whether the arguments were
// acceptable, so a wrong refusal is caught as well as a wrong result. The checks share no state,
// and a broken property aborts the run inside Check.
struct Scientific {
    std::string digits; // significant digits without trailing zeros
    int exponent = 0;   // of the first digit
};

// Expects a finite, non-negative magnitude and at least one digit. 1200 with three digits prints
// as "1.20e+03", which becomes digits "12" and exponent 3.
Scientific ScientificText(double magnitude, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, magnitude);
    const std::string_view view(text);
    Scientific parts;
    for (const char c : view.substr(0, view.find('e'))) {
        if (c != '.') {
            parts.digits += c;
        }
    }
    // The lower bound of 1 keeps the first digit even if all of them were zeros.
    parts.digits.erase(std::max<std::size_t>(parts.digits.find_last_not_of('0') + 1, 1));
    // atoi accepts the sign that printf puts after the e, so "+03" gives 3 and "-05" gives -5.
    parts.exponent = std::atoi(text + view.find('e') + 1);
    return parts;
}

// The fewest significant digits (at most 15) whose correctly rounded decimal reads back as
// `value` (finite, not zero), else the 15-digit decimal; laid out as documented.
std::string ReferenceShortText(double value) {
    const double magnitude = std::fabs(value);
    Scientific parts;
    // Trying counts upwards makes the first success the shortest. If none reads back, parts still
    // holds the 15-digit decimal: 0.1 + 0.2 needs 17 digits, so it ends as digits "3" with
    // exponent -1 and is written 0.3.
    for (int digits = 1; digits <= 15; ++digits) {
        parts = ScientificText(magnitude, digits);
        const std::string text = parts.digits.substr(0, 1) + "." + parts.digits.substr(1) + "e" +
                                 std::to_string(parts.exponent);
        if (std::strtod(text.c_str(), nullptr) == magnitude) {
            break;
        }
    }
    const std::string& d = parts.digits;
    const int e = parts.exponent;
    const auto count = static_cast<int>(d.size());
    std::string text = value < 0 ? "-" : "";
    // The plain layout covers exponents -5 to 14: 1e-5 is written 0.00001 but 1e-6 becomes 1E-6,
    // and 1e15 becomes 1E+15.
    if (e < -5 || e >= 15) {
        text += d.substr(0, 1) + (count > 1 ? "." + d.substr(1) : "") + (e < 0 ? "E-" : "E+") +
                std::to_string(std::abs(e));
    } else if (e < 0) {
        // 0.0012 has digits "12" and exponent -3, so two zeros follow the point.
        text += "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + d;
    } else if (count <= e + 1) {
        // 1200 has digits "12" and exponent 3, so two zeros fill the places up to the units.
        text += d + std::string(static_cast<std::size_t>(e + 1 - count), '0');
    } else {
        // 12.5 has digits "125" and exponent 1, so the point goes after two digits.
        text += d.substr(0, static_cast<std::size_t>(e + 1)) + "." +
                d.substr(static_cast<std::size_t>(e + 1));
    }
    return text;
}

// Counts from the first to the last non-zero digit, so inner zeros count and outer ones do not:
// "0.00102" has 3 and "1200" has 2. The text must contain a non-zero digit.
int SignificantDigits(std::string_view text) {
    const std::string_view mantissa = text.substr(0, text.find('E'));
    const std::size_t first = mantissa.find_first_of("123456789");
    const std::size_t last = mantissa.find_last_of("123456789");
    int count = 0;
    for (std::size_t i = first; i <= last; ++i) {
        count += mantissa[i] != '.' ? 1 : 0;
    }
    return count;
}

void CheckShortDecimalText(double value) {
    const std::string text = vq::ShortDecimalText(value);
    if (std::isnan(value)) {
        Check(text == "NaN", "ShortDecimalText writes NaN", text);
        return;
    }
    if (std::isinf(value)) {
        Check(text == (value > 0 ? "Infinity" : "-Infinity"), "ShortDecimalText writes infinity",
              text);
        return;
    }
    // Negative zero compares equal to 0 too, so it must also lose its sign.
    if (value == 0) {
        Check(text == "0", "ShortDecimalText writes zero as 0", text);
        return;
    }
    const std::string expected = ReferenceShortText(value);
    if (text == expected) {
        return;
    }
    // Only at a power of two is the interval that reads back uneven, so that a decimal that is
    // not the nearest one with its digit count may read back where the nearest does not.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    // The mantissa bits are all zero at a power of two. Exponent field 1 is left out because the
    // subnormals below it have the same spacing as the numbers above, so the interval there is
    // even.
    const bool powerOfTwo =
        (bits & ((std::uint64_t{1} << 52) - 1)) == 0 && ((bits >> 52) & 0x7FF) > 1;
    Check(powerOfTwo, "ShortDecimalText is the nearest shortest decimal",
          Exact(value) + ": " + text + ", expected " + expected);
    std::string readable = text;
    if (const auto mark = readable.find('E'); mark != std::string::npos) {
        readable[mark] = 'e';
    }
    // This comes before the digit count because a decimal that reads back as a non-zero value has
    // the non-zero digit SignificantDigits relies on.
    Check(std::strtod(readable.c_str(), nullptr) == value, "ShortDecimalText reads back",
          Exact(value) + ": " + text);
    Check(SignificantDigits(text) <= SignificantDigits(expected),
          "ShortDecimalText has the fewest digits", Exact(value) + ": " + text + " vs " + expected);
}

void CheckFixedDecimalText(double value, int decimals, const std::string& pattern) {
    // "0." alone is too short to be a pattern; "0.00" stands for two decimals.
    const bool patternKnown =
        pattern == "0" || (pattern.size() >= 3 && pattern.starts_with("0.") &&
                           pattern.find_first_not_of('0', 2) == std::string::npos);
    const bool decimalsKnown = decimals >= 0 && decimals <= 15;
    try {
        const std::string text = vq::FixedDecimalText(value, decimals);
        // Runs before the reference is built, since ReferenceFixedText needs a finite value and a
        // non-negative count.
        Check(decimalsKnown && std::isfinite(value),
              "FixedDecimalText rejects what it cannot write",
              Exact(value) + " with " + std::to_string(decimals) + ": " + text);
        const std::string expected = vq::fuzz::ReferenceFixedText(value, decimals);
        Check(text == expected, "FixedDecimalText rounds in two decimal stages",
              Exact(value) + " with " + std::to_string(decimals) + ": " + text + ", expected " +
                  expected);
    } catch (const vq::InvalidArgument&) {
        // A bad count is reported ahead of a bad value, so NaN with 16 decimals lands here and not
        // in the next handler.
        Check(!decimalsKnown, "FixedDecimalText takes 0 to 15 decimals", std::to_string(decimals));
    } catch (const vq::ArithmeticFault&) {
        Check(decimalsKnown && !std::isfinite(value),
              "FixedDecimalText fails only on infinity and NaN", Exact(value));
    }

    try {
        const std::string text = vq::FixedDecimalText(value, pattern);
        Check(patternKnown && std::isfinite(value), "a pattern is 0 or 0. and zeros", pattern);
        const int patternDecimals = pattern == "0" ? 0 : static_cast<int>(pattern.size()) - 2;
        if (patternDecimals <= 15) {
            Check(text == vq::fuzz::ReferenceFixedText(value, patternDecimals),
                  "a pattern writes as many decimals as it has zeros", pattern);
        }
    } catch (const vq::InvalidArgument&) {
        // 17 characters are "0." and 15 zeros; a longer pattern is well formed but asks for too
        // many decimals.
        Check(!patternKnown || pattern.size() > 17, "FixedDecimalText takes its patterns", pattern);
    } catch (const vq::ArithmeticFault&) {
        Check(patternKnown && !std::isfinite(value),
              "FixedDecimalText fails only on infinity and NaN", Exact(value));
    }
}

void CheckRoundHalfEven(double value) {
    // nearbyint rounds in the default mode, to nearest with halves to even.
    const double expected = std::nearbyint(value);
    // NaN fails both comparisons and so does not fit. The test uses the rounded value: -32768.5
    // rounds to -32768 and fits, while 32767.5 rounds to 32768 and does not.
    const bool fits = expected >= std::numeric_limits<std::int16_t>::min() &&
                      expected <= std::numeric_limits<std::int16_t>::max();
    try {
        const std::int16_t rounded = vq::RoundHalfEven(value);
        Check(fits && rounded == expected, "RoundHalfEven rounds to nearest, halves to even",
              Exact(value) + " gave " + std::to_string(rounded));
    } catch (const vq::ArithmeticFault&) {
        Check(!fits, "RoundHalfEven fails only outside 16 bits or on NaN", Exact(value));
    }
}

void CheckIntegerTexts(std::int32_t value, std::int16_t length) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%X", static_cast<std::uint32_t>(value));
    Check(vq::HexText(value) == expected, "HexText is upper-case hex, two's complement", expected);
    const int digits = static_cast<int>(std::string_view(expected).size());
    // 31 is "1F", which length 4 pads to "001F"; length 1 or a negative length gives the empty
    // text.
    const std::string padded =
        length >= digits ? std::string(static_cast<std::size_t>(length - digits), '0') + expected
                         : std::string();
    Check(vq::engine::HexFormat(value, length) == padded,
          "HexFormat pads to its length, or is empty when the value is longer",
          std::string(expected) + " in " + std::to_string(length));
    std::snprintf(expected, sizeof expected, "%d", value);
    Check(vq::IntegerText(value) == expected, "IntegerText is the decimal digits", expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Taking raw bits lets NaN, infinities, subnormals and negative zero turn up.
    const double value = std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
    // The range reaches two past each end of 0 to 15, so refusals are exercised too.
    const int decimals = input.ConsumeIntegralInRange(-2, 17);
    const auto integer = input.ConsumeIntegral<std::int32_t>();
    const auto length = input.ConsumeIntegral<std::int16_t>();
    // Takes whatever bytes are left, so it has to be read last.
    const std::string pattern = input.ConsumeRemainingBytesAsString();

    CheckShortDecimalText(value);
    CheckFixedDecimalText(value, decimals, pattern);
    CheckRoundHalfEven(value);
    CheckIntegerTexts(integer, length);
    return 0;
}
