#include "runtime/shortest_decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace vq {
namespace {

__extension__ typedef unsigned __int128 Uint128;
__extension__ typedef __int128 Int128;

constexpr std::array<std::uint64_t, 20> kPow10 = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

constexpr std::uint64_t kZeroCharacters = 0x3030303030303030ULL;

// The eight decimal digits of `value` (below 10^8) as characters, the first in the lowest
// byte: the digits are split into lanes of one word and divided in all lanes at once.
std::uint64_t EightDigits(std::uint32_t value) {
    // Lanes of 32 bits: the first four digits and the last four.
    std::uint64_t lanes = value / 10000 | std::uint64_t{value % 10000} << 32;
    // Lanes of 16 bits, two digits each: n / 100 is (n * 5243) >> 19 for n below 10000.
    const std::uint64_t hundreds = ((lanes * 5243) >> 19) & 0x0000007F0000007FULL;
    lanes = hundreds | (lanes - hundreds * 100) << 16;
    // Lanes of 8 bits, one digit each: n / 10 is (n * 103) >> 10 for n below 100.
    const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000FULL;
    lanes = tens | (lanes - tens * 10) << 8;
    return lanes + kZeroCharacters;
}

// `quotient` + (dropped + below) / (2 * half) rounded to the nearest integer, halves to the
// even one: `dropped` (below 2 * half) are the digits cut off, and `belowNonZero` tells whether
// anything is left below them.
std::uint64_t Rounded(std::uint64_t quotient, std::uint64_t dropped, std::uint64_t half,
                      bool belowNonZero) {
    const bool up = dropped > half || (dropped == half && (belowNonZero || (quotient & 1) != 0));
    return quotient + (up ? 1 : 0);
}

// Writes digits * 10^-decimals in plain decimal without trailing zeros after the point:
// `digits` has `count` digits (15 to 18), `decimals` is 0..18 and the value is below 10^15.
std::to_chars_result WriteFixed(char* first, char* last, bool negative, std::uint64_t digits,
                                int count, int decimals) {
    static_assert(std::endian::native == std::endian::little);
    // All 24 places, zeros in front of the digits.
    const std::array<std::uint64_t, 3> chunks = {
        EightDigits(static_cast<std::uint32_t>(digits / kPow10[16])),
        EightDigits(static_cast<std::uint32_t>(digits / kPow10[8] % kPow10[8])),
        EightDigits(static_cast<std::uint32_t>(digits % kPow10[8]))};
    // Twice as long as the digits, so that 24 characters can be read from any of them.
    std::array<char, 48> places{};
    std::memcpy(places.data(), chunks.data(), sizeof(chunks));

    // Zeros at the end, counted a chunk at a time (the last character is a chunk's top byte).
    int trailingZeros = 0;
    for (int chunk = 2; chunk >= 0; --chunk) {
        const std::uint64_t nonZero = chunks[static_cast<std::size_t>(chunk)] ^ kZeroCharacters;
        trailingZeros += (nonZero == 0 ? 64 : std::countl_zero(nonZero)) / 8;
        if (nonZero != 0) {
            break;
        }
    }
    const int fractionLength = decimals - std::min(trailingZeros, decimals);
    const int wholeLength = count > decimals ? count - decimals : 1;
    const char* const point = places.data() + sizeof(chunks) - decimals;

    // The text is assembled in a buffer of fixed size, which moves in a few instructions.
    std::array<char, 48> text;
    char* out = text.data();
    *out = '-';
    out += negative ? 1 : 0;
    std::memcpy(out, point - wholeLength, 24);
    out += wholeLength;
    *out = '.';
    out += fractionLength > 0 ? 1 : 0;
    std::memcpy(out, point, 24);
    out += fractionLength;
    const auto size = static_cast<std::size_t>(out - text.data());
    if (static_cast<std::ptrdiff_t>(size) > last - first) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), size);
    return {first + size, std::errc()};
}

} // namespace

std::to_chars_result ShortestFixedText(char* first, char* last, double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 0.03125 && magnitude < 1e15)) {
        return std::to_chars(first, last, value, std::chars_format::fixed);
    }
    // |value| = mantissa / 2^shift exactly, the mantissa in [2^52, 2^53), the shift in 3..57.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const std::uint64_t mantissa =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);

    // The value's first 17 significant digits: |value| * 10^power has the whole part `whole`
    // in [10^16, 10^17) and the fraction remainder / 2^shift. The power starts from an
    // estimate of 16 - floor(log10 |value|), which the count of digits it gives corrects; it
    // stays within 1..19, so the product stays below 2^117.
    int power = 16 - (((52 - shift) * 1233) >> 12);
    Uint128 scaled = 0;
    std::uint64_t whole = 0;
    for (;;) {
        scaled = Uint128{mantissa} * kPow10[static_cast<std::size_t>(power)];
        whole = static_cast<std::uint64_t>(scaled >> shift);
        if (whole >= kPow10[17]) {
            --power;
        } else if (whole < kPow10[16]) {
            ++power;
        } else {
            break;
        }
    }
    const auto remainder = static_cast<std::uint64_t>(scaled - (Uint128{whole} << shift));

    // A candidate reads back as the value when it lies within half a unit in the last place
    // of the value (a quarter on the lower side of a power of two, where the spacing of doubles
    // halves); at exactly that distance it reads back when the value's mantissa is even. In
    // units of 2^-shift of |value| * 10^power, one unit in the last place is 10^power.
    const auto unit = static_cast<Int128>(kPow10[static_cast<std::size_t>(power)]);
    const bool evenMantissa = (mantissa & 1) == 0;
    const bool powerOfTwo = mantissa == (std::uint64_t{1} << 52);
    const auto readsBack = [&](std::uint64_t candidate, std::uint64_t scale) {
        // Twice the candidate's distance above the value, in those units.
        const Int128 above =
            2 * (static_cast<Int128>(static_cast<std::int64_t>(candidate * scale - whole)) *
                     (Int128{1} << shift) -
                 remainder);
        const Int128 distance = above >= 0 ? above : (powerOfTwo ? -2 * above : -above);
        return distance < unit || (evenMantissa && distance == unit);
    };

    // If any decimal of n significant digits reads back, the nearest one does. Fifteen digits
    // are too coarse for two of them to read back, so the nearest, its zeros dropped, is also
    // the shortest; of sixteen the nearest is the one to take; seventeen always read back.
    const bool negative = value < 0;
    const bool remainderNonZero = remainder != 0;
    const std::uint64_t digits15 = Rounded(whole / 100, whole % 100, 50, remainderNonZero);
    if (readsBack(digits15, 100)) {
        return WriteFixed(first, last, negative, digits15, digits15 >= kPow10[15] ? 16 : 15,
                          power - 2);
    }
    const std::uint64_t digits16 = Rounded(whole / 10, whole % 10, 5, remainderNonZero);
    if (readsBack(digits16, 10)) {
        return WriteFixed(first, last, negative, digits16, digits16 >= kPow10[16] ? 17 : 16,
                          power - 1);
    }
    const std::uint64_t digits17 =
        Rounded(whole, remainder, std::uint64_t{1} << (shift - 1), false);
    return WriteFixed(first, last, negative, digits17, digits17 >= kPow10[17] ? 18 : 17, power);
}

} // namespace vq
