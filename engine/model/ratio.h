// Exact fractions for the bus check: every figure compared there (rates, tolerances, budgets,
// slacks, sample points) is a quotient of whole numbers, so it is kept as one and compared
// exactly, never as a double within a tolerance.
//
// Numerator and denominator are 128-bit. A sum or product is reduced by the greatest common
// divisor only when it would leave that range (a gcd on every step would cost the bus check its
// speed), and one that still would raises ArithmeticFault; the inputs of a bus are bounded
// (engine/analysis/bus.h) so that this never happens there. Two fractions are compared through
// their continued fractions, which needs no product of the two denominators.
#pragma once

#include <cstdint>
#include <string>

namespace vq::engine {

__extension__ typedef __int128 Int128;

class Ratio {
public:
    constexpr Ratio() = default;
    // num / den; den must not be 0 (a negative den moves its sign to num).
    constexpr Ratio(Int128 num, Int128 den = 1)
        : num_(den < 0 ? -num : num)
        , den_(den < 0 ? -den : den) {}

    constexpr Int128 num() const { return num_; }
    constexpr Int128 den() const { return den_; }

    // For display only: the nearest double.
    double ToDouble() const { return static_cast<double>(num_) / static_cast<double>(den_); }

    // The smallest whole number not below this.
    Int128 Ceil() const;

    friend Ratio operator+(const Ratio& a, const Ratio& b);
    friend Ratio operator-(const Ratio& a, const Ratio& b);
    friend Ratio operator-(const Ratio& a) { return Ratio(-a.num_, a.den_); }
    friend Ratio operator*(const Ratio& a, const Ratio& b);
    friend Ratio operator/(const Ratio& a, const Ratio& b);

    // -1, 0 or 1 as a is below, equal to or above b.
    friend int Compare(const Ratio& a, const Ratio& b);
    friend bool operator==(const Ratio& a, const Ratio& b) { return Compare(a, b) == 0; }
    friend bool operator<(const Ratio& a, const Ratio& b) { return Compare(a, b) < 0; }
    friend bool operator>(const Ratio& a, const Ratio& b) { return Compare(a, b) > 0; }
    friend bool operator<=(const Ratio& a, const Ratio& b) { return Compare(a, b) <= 0; }
    friend bool operator>=(const Ratio& a, const Ratio& b) { return Compare(a, b) >= 0; }

private:
    Int128 num_ = 0;
    Int128 den_ = 1;
};

Ratio Abs(const Ratio& a);
const Ratio& Min(const Ratio& a, const Ratio& b);
const Ratio& Max(const Ratio& a, const Ratio& b);

// `value` with `decimals` digits after the point, rounded half away from zero ("-350.5").
std::string DecimalText(const Ratio& value, int decimals);

// DecimalText without trailing zeros after the point, nor the point itself when nothing follows
// it: "16", "7.3728", "137.5".
std::string TrimmedDecimalText(const Ratio& value, int decimals);

} // namespace vq::engine
