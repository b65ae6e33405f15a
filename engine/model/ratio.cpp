#include "engine/model/ratio.h"

#include "runtime/conversions.h"
#include "runtime/errors.h"

#include <algorithm>

namespace vq::engine {
namespace {

// Floor division for a positive divisor.
Int128 FloorDiv(Int128 a, Int128 b) {
    Int128 q = a / b;
    if (a % b != 0 && a < 0) {
        --q;
    }
    return q;
}

Int128 Gcd(Int128 a, Int128 b) {
    a = a < 0 ? -a : a;
    while (b != 0) {
        const Int128 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

Ratio Reduced(const Ratio& a) {
    const Int128 g = Gcd(a.num(), a.den());
    return g > 1 ? Ratio(a.num() / g, a.den() / g) : a;
}

// x * y + z * w, or none when a step leaves the 128-bit range.
bool MulAdd(Int128 x, Int128 y, Int128 z, Int128 w, Int128& out) {
    Int128 p = 0;
    Int128 q = 0;
    return !__builtin_mul_overflow(x, y, &p) && !__builtin_mul_overflow(z, w, &q) &&
           !__builtin_add_overflow(p, q, &out);
}

constexpr FaultStep kRatioStep{"an exact figure of the bus", ""};

// a + b. Fractions are not reduced on every step, which would cost a gcd each time: only when a
// product would leave the range are both reduced and the sum taken again.
Ratio Sum(const Ratio& a, const Ratio& b) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Ratio x = attempt == 0 ? a : Reduced(a);
        const Ratio y = attempt == 0 ? b : Reduced(b);
        Int128 num = 0;
        Int128 den = 0;
        if (x.den() == y.den()) {
            if (!__builtin_add_overflow(x.num(), y.num(), &num)) {
                return Ratio(num, x.den());
            }
        } else if (MulAdd(x.num(), y.den(), y.num(), x.den(), num) &&
                   !__builtin_mul_overflow(x.den(), y.den(), &den)) {
            return Ratio(num, den);
        }
    }
    throw ArithmeticFault(ArithmeticFault::Kind::Overflow, kRatioStep);
}

Ratio Product(const Ratio& a, const Ratio& b) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Ratio x = attempt == 0 ? a : Reduced(a);
        const Ratio y = attempt == 0 ? b : Reduced(b);
        Int128 num = 0;
        Int128 den = 0;
        if (!__builtin_mul_overflow(x.num(), y.num(), &num) &&
            !__builtin_mul_overflow(x.den(), y.den(), &den)) {
            return Ratio(num, den);
        }
    }
    throw ArithmeticFault(ArithmeticFault::Kind::Overflow, kRatioStep);
}

} // namespace

Int128 Ratio::Ceil() const {
    return -FloorDiv(-num_, den_);
}

Ratio operator+(const Ratio& a, const Ratio& b) {
    return Sum(a, b);
}

Ratio operator-(const Ratio& a, const Ratio& b) {
    return a + (-b);
}

Ratio operator*(const Ratio& a, const Ratio& b) {
    return Product(a, b);
}

Ratio operator/(const Ratio& a, const Ratio& b) {
    if (b.num_ == 0) {
        throw ArithmeticFault(ArithmeticFault::Kind::InvalidOperation, kRatioStep);
    }
    return Product(a, Ratio(b.den_, b.num_));
}

int Compare(const Ratio& a, const Ratio& b) {
    // Compare the whole parts; when they agree, the remainders r1/d1 and r2/d2 (both in [0, 1))
    // compare the other way round as their reciprocals d1/r1 and d2/r2 do.
    Int128 n1 = a.num_, d1 = a.den_, n2 = b.num_, d2 = b.den_;
    int sign = 1;
    for (;;) {
        const Int128 q1 = FloorDiv(n1, d1);
        const Int128 q2 = FloorDiv(n2, d2);
        if (q1 != q2) {
            return q1 < q2 ? -sign : sign;
        }
        const Int128 r1 = n1 - q1 * d1;
        const Int128 r2 = n2 - q2 * d2;
        if (r1 == 0 || r2 == 0) {
            return r1 == r2 ? 0 : (r1 == 0 ? -sign : sign);
        }
        n1 = d1;
        d1 = r1;
        n2 = d2;
        d2 = r2;
        sign = -sign;
    }
}

Ratio Abs(const Ratio& a) {
    return a.num() < 0 ? -a : a;
}

const Ratio& Min(const Ratio& a, const Ratio& b) {
    return b < a ? b : a;
}

const Ratio& Max(const Ratio& a, const Ratio& b) {
    return a < b ? b : a;
}

std::string DecimalText(const Ratio& value, int decimals) {
    // Long division in unsigned 128-bit steps that stay below twice the denominator, so that no
    // numerator or denominator of a ratio, however large, overflows on its way to text.
    using Unsigned = unsigned __int128;
    const bool negative = value.num() < 0;
    const Unsigned magnitude = negative ? Unsigned(0) - static_cast<Unsigned>(value.num())
                                        : static_cast<Unsigned>(value.num());
    const auto den = static_cast<Unsigned>(value.den());
    Unsigned whole = magnitude / den;
    Unsigned rest = magnitude % den;
    std::string fraction;
    for (int i = 0; i < decimals; ++i) {
        // 10 * rest = digit * den + next, by ten additions of rest.
        Unsigned next = 0;
        int digit = 0;
        for (int k = 0; k < 10; ++k) {
            next += rest;
            if (next >= den) {
                next -= den;
                ++digit;
            }
        }
        fraction.push_back(static_cast<char>('0' + digit));
        rest = next;
    }
    // Half away from zero: up when the rest is at least half the denominator.
    if (rest >= den - rest) {
        auto digit = fraction.rbegin();
        while (digit != fraction.rend() && *digit == '9') {
            *digit++ = '0';
        }
        if (digit == fraction.rend()) {
            ++whole;
        } else {
            ++*digit;
        }
    }
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    std::reverse(digits.begin(), digits.end());
    const bool zero = digits == "0" && fraction.find_first_not_of('0') == std::string::npos;
    if (decimals > 0) {
        digits += '.' + fraction;
    }
    if (negative && !zero) {
        digits.insert(digits.begin(), '-');
    }
    return digits;
}

std::string TrimmedDecimalText(const Ratio& value, int decimals) {
    return WithoutTrailingZeros(DecimalText(value, decimals));
}

} // namespace vq::engine
