/*
 * Checks the conversions between numbers and text, and the rounding to integers, against tables of
 * inputs and exact expected results. Reading and writing are tied together: a finite value's short
 * text is read back and written again, and must come out the same. The fixed-decimal writer is
 * also compared with a second implementation over random values and exact halves, so that the two
 * cannot drift apart. The tests share no data but do share the process locale, which one of them
 * changes and puts back before it ends.
 */
#include "runtime/conversions.h"
#include "runtime/conversions_detail.h"
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace {

using vq::ArithmeticFault;
using vq::InvalidArgument;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct LeadingNumberCase {
    const char* text;
    double expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the case type; without it a failing case is shown as raw bytes.
void PrintTo(const LeadingNumberCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class LeadingNumberTest : public testing::TestWithParam<LeadingNumberCase> {};

TEST_P(LeadingNumberTest, ReadsTheNumberAtTheStart) {
    EXPECT_EQ(vq::LeadingNumber(GetParam().text), GetParam().expected) << GetParam().text;
}

// Blanks are skipped even inside a number: " \t1\n2 . 5 e 1" reads as 12.5e1, which is 125. An
// exponent without digits is dropped, so "1e+" and "1ex5" both give 1. Reading stops at the first
// character that cannot continue the number, such as the comma of "1,5", and text with no leading
// number gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, LeadingNumberTest,
    testing::Values(LeadingNumberCase{"", 0}, LeadingNumberCase{"abc", 0},
                    LeadingNumberCase{"16", 16}, LeadingNumberCase{"08", 8},
                    LeadingNumberCase{".5", 0.5}, LeadingNumberCase{"5.", 5},
                    LeadingNumberCase{".", 0}, LeadingNumberCase{"-", 0},
                    LeadingNumberCase{"-5", -5}, LeadingNumberCase{"+7", 7},
                    LeadingNumberCase{"1e6", 1e6}, LeadingNumberCase{"1E-303", 1e-303},
                    LeadingNumberCase{"2.5e+2x", 250}, LeadingNumberCase{"1e", 1},
                    LeadingNumberCase{"1e+", 1}, LeadingNumberCase{"1ex5", 1},
                    LeadingNumberCase{"500kBd", 500}, LeadingNumberCase{"1,5", 1},
                    LeadingNumberCase{"1.2.3", 1.2}, LeadingNumberCase{"500 000", 500000},
                    LeadingNumberCase{" \t1\n2 . 5 e 1", 125}, LeadingNumberCase{"- 3", -3},
                    LeadingNumberCase{"0.1", 0.1}, LeadingNumberCase{"-0", 0},
                    LeadingNumberCase{"1e-310", 1e-310}));

TEST(LeadingNumber, NumbersBeyondTheDoubleRangeFailAnyRangeCheck) {
    EXPECT_EQ(vq::LeadingNumber("1e999"), kInfinity);
    EXPECT_EQ(vq::LeadingNumber("-1e999"), -kInfinity);
    // The exponent itself, about 1e23, is larger than a 64-bit integer holds; it must still act as
    // a huge exponent and not wrap round to a small or negative one.
    EXPECT_EQ(vq::LeadingNumber("1e99999999999999999999999"), kInfinity);
    // An exponent above 308 does not by itself mean overflow: 1e-7 times 1e315 is 1e308, still a
    // finite double.
    EXPECT_EQ(vq::LeadingNumber("0.0000001e315"), 1e308);
    EXPECT_EQ(vq::LeadingNumber("1e-999"), 0.0);
    EXPECT_EQ(vq::LeadingNumber("123e-99999999999999999999"), 0.0);
    // Overflow can also come from the digits alone: 400 nines are about 1e400, with no exponent
    // written.
    EXPECT_EQ(vq::LeadingNumber(std::string(400, '9')), kInfinity);
}

// Numbers with more digits than the reader keeps: only whether a dropped digit is non-zero may
// decide, and it must decide exactly where the kept digits end in a half.
TEST(LeadingNumber, LongDigitStringsRoundToTheNearestDouble) {
    // Exactly halfway between 1 and the next double, and between 2^53 and 2^53 + 2.
    const std::string halfAboveOne = "1.00000000000000011102230246251565404236316680908203125";
    // This is 2^53 + 1. Doubles are 2 apart from 2^53 on, so a tie goes to 9007199254740992, whose
    // significand is even, and anything above it to 9007199254740994.
    const std::string halfAbove2To53 = "9007199254740993";
    const double afterOne = std::nextafter(1.0, 2.0);
    const std::string zeros(1000, '0');
    struct Case {
        const char* name;
        std::string text;
        double expected;
    };
    // The dropped digits must still count towards the exponent. "1", 1000 zeros and e-1300 make
    // 1e1000 * 1e-1300 = 1e-300, while 2000 ones with e-1600 are about 1.1e399 and overflow. In
    // the case with the half in the integer digits, the last 1 stands 1001 places below the 3, so
    // after e-1001 the value is just above the half and rounds up.
    const Case cases[] = {
        {"half, ties to even", halfAboveOne + zeros, 1.0},
        {"half and a far digit", halfAboveOne + zeros + "1", afterOne},
        {"half and a far digit among blanks", halfAboveOne + zeros + " 0 1 ", afterOne},
        {"just below half", "1.000000000000000111022302462515654042363166809082031249" + zeros,
         1.0},
        {"integer half, ties to even", halfAbove2To53 + "." + zeros, 9007199254740992.0},
        {"integer half and a far digit", halfAbove2To53 + "." + zeros + "1", 9007199254740994.0},
        {"half in the integer digits", halfAbove2To53 + zeros + "1e-1001", 9007199254740994.0},
        {"leading zeros", "0." + zeros + halfAboveOne.substr(0, 1) + "e1001", 1.0},
        {"leading zeros and a half", std::string(900, '0') + halfAboveOne + zeros + "1", afterOne},
        {"many digits, exponent far out", "1" + zeros + "e-1300", 1e-300},
        {"many digits beyond the range", std::string(2000, '1') + "e-1600", kInfinity},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vq::LeadingNumber(c.text), c.expected) << c.name;
        // Rounding has to be symmetric about zero: the same digits behind a minus sign give the
        // same magnitude.
        EXPECT_EQ(vq::LeadingNumber("-" + c.text), -c.expected) << c.name;
    }
}

struct TextCase {
    double value;
    const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.expected;
}

class ShortDecimalTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ShortDecimalTextTest, WritesTheFewestDigitsThatReadBack) {
    const auto text = vq::ShortDecimalText(GetParam().value);
    EXPECT_EQ(text, GetParam().expected);
    // "Infinity" does not start with a digit, so it cannot be read back as a number; the round
    // trip is limited to finite values.
    if (std::isfinite(GetParam().value)) {
        // A passed input check writes this text back into its box, and the next check reads it
        // again: the text must read back as a value that gives the same text.
        EXPECT_EQ(vq::ShortDecimalText(vq::LeadingNumber(text)), text);
    }
}

// These cases pin where the notation changes: 123456789012345 and 0.00001 are written plainly,
// 1e15 and 0.000001 with an exponent. The exponent has an explicit sign and no padding zeros, and
// negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Values, ShortDecimalTextTest,
                         testing::Values(TextCase{0, "0"}, TextCase{-0.0, "0"}, TextCase{16, "16"},
                                         TextCase{500000, "500000"}, TextCase{1000000, "1000000"},
                                         TextCase{0.5, "0.5"}, TextCase{-5, "-5"},
                                         TextCase{0.1, "0.1"}, TextCase{0.1 + 0.2, "0.3"},
                                         TextCase{1.0 / 3.0, "0.333333333333333"},
                                         TextCase{123456789012345.0, "123456789012345"},
                                         TextCase{1e15, "1E+15"}, TextCase{1.5e20, "1.5E+20"},
                                         TextCase{0.00001, "0.00001"}, TextCase{0.000001, "1E-6"},
                                         TextCase{1e-303, "1E-303"}, TextCase{2.5e-7, "2.5E-7"},
                                         TextCase{kInfinity, "Infinity"}));

// The pattern sets the number of decimals by the zeros after its point: "0" gives none, "0.000"
// three.
struct FixedCase {
    double value;
    const char* pattern;
    const char* expected;
};

void PrintTo(const FixedCase& c, std::ostream* out) {
    *out << c.expected;
}

class FixedDecimalTextTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedDecimalTextTest, RoundsTheFifteenDigitDecimalHalvesAwayFromZero) {
    EXPECT_EQ(vq::FixedDecimalText(GetParam().value, GetParam().pattern), GetParam().expected);
}

// Rounding happens in two steps, first to 15 significant digits and then to the pattern. So
// 60.224999999999994 becomes 60.2250000000000 and then 60.23, where rounding the binary value
// directly would give 60.22. A carry may add an integer digit, as 9.9995 to "10.000" shows.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedDecimalTextTest,
    testing::Values(
        FixedCase{62.5, "0", "63"}, FixedCase{63.5, "0", "64"}, FixedCase{-62.5, "0", "-63"},
        // 0.285 is 0.28499999999999998 in binary; its 15-digit decimal 0.285 rounds up.
        FixedCase{0.285, "0.00", "0.29"}, FixedCase{60.224999999999994, "0.00", "60.23"},
        FixedCase{1.0 / 19.0 * 1000.0, "0", "53"}, FixedCase{1000, "0", "1000"},
        FixedCase{2, "0.000", "2.000"}, FixedCase{30.0003, "0.000", "30.000"},
        FixedCase{50, "0.00", "50.00"}, FixedCase{31.578947368421051, "0.00", "31.58"},
        FixedCase{1055555.5555555555, "0", "1055556"}, FixedCase{384615.38461538462, "0", "384615"},
        FixedCase{0, "0.00", "0.00"}, FixedCase{0.004, "0.00", "0.00"},
        // No "-0.00": the texts write a negative value that rounds to zero without its sign.
        FixedCase{-0.004, "0.00", "0.00"}, FixedCase{-0.0, "0.00", "0.00"},
        FixedCase{-0.5, "0", "-1"}, FixedCase{-0.4, "0", "0"}, FixedCase{0.005, "0.00", "0.01"},
        FixedCase{0.4, "0", "0"}, FixedCase{0.5, "0", "1"}, FixedCase{9.9995, "0.000", "10.000"},
        FixedCase{999999.5, "0", "1000000"}, FixedCase{1e20, "0", "100000000000000000000"},
        FixedCase{123456789.123456789, "0.000", "123456789.123"},
        FixedCase{1e-300, "0.000", "0.000"}));

TEST(FixedDecimalText, ExactRouteAgreesWithTheGeneralRoute) {
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may yield other values under another one.
    std::mt19937_64 random(824);
    std::uniform_real_distribution<double> exponent(0.0, 15.0);
    std::uniform_int_distribution<int> decimals(0, 15);
    for (int i = 0; i < 200000; ++i) {
        // Drawing the exponent rather than the value spreads the magnitudes evenly over the
        // decades from 1 to 1e15; a uniform draw of the value would hardly ever give a small one.
        // The sign alternates.
        const double value = std::pow(10.0, exponent(random)) * (i % 2 == 0 ? 1 : -1);
        const int places = decimals(random);
        // An assertion that ends the test at the first mismatch keeps one fault from printing up
        // to 200000 failures. The value is printed in hexadecimal floating point so that the exact
        // double can be reproduced.
        ASSERT_EQ(vq::FixedDecimalText(value, places),
                  vq::detail::FixedDecimalTextGeneral(value, places))
            << std::hexfloat << value << " with " << places << " decimals";
    }
    // Halves and near-halves of the kind the search produces.
    for (int numerator = 1; numerator < 20000; ++numerator) {
        // Eighths are exact in binary, so these are true ties: 1.125 lies halfway at two decimals
        // and 1.5 at none.
        const double value = numerator / 8.0 + 1.0;
        ASSERT_EQ(vq::FixedDecimalText(value, 2), vq::detail::FixedDecimalTextGeneral(value, 2));
        ASSERT_EQ(vq::FixedDecimalText(value, 0), vq::detail::FixedDecimalTextGeneral(value, 0));
    }
}

TEST(FixedDecimalText, RejectsUnknownPatternsAndNonFiniteValues) {
    EXPECT_THROW((void)vq::FixedDecimalText(1.0, "#,##0"), InvalidArgument);
    EXPECT_THROW((void)vq::FixedDecimalText(1.0, ""), InvalidArgument);
    EXPECT_THROW((void)vq::FixedDecimalText(kInfinity, "0"), ArithmeticFault);
    EXPECT_THROW((void)vq::FixedDecimalText(std::nan(""), "0"), ArithmeticFault);
}

TEST(Conversions, IgnoreTheProcessLocale) {
    // A locale with a decimal comma and thousands grouping must change no text and no reading.
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    // The name is copied into a string because a later setlocale call may overwrite the buffer
    // that the returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* applied = nullptr;
    // Locale names differ between systems. A failed setlocale returns null and leaves the locale
    // as it was, so the next name can simply be tried.
    for (const char* name : commaLocales) {
        if ((applied = std::setlocale(LC_ALL, name)) != nullptr) {
            break;
        }
    }
    if (applied != nullptr) {
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    }
    EXPECT_EQ(vq::FixedDecimalText(56.25, "0.00"), "56.25");
    EXPECT_EQ(vq::FixedDecimalText(1055555.56, "0"), "1055556");
    EXPECT_EQ(vq::ShortDecimalText(0.5), "0.5");
    EXPECT_EQ(vq::ShortDecimalText(1234567), "1234567");
    EXPECT_EQ(vq::LeadingNumber("1.5"), 1.5);
    EXPECT_EQ(vq::LeadingNumber("1,5"), 1.0);
    // The locale belongs to the whole process, so it is restored for the tests that follow. The
    // checks above use EXPECT, which does not leave the function, so a failed one still reaches
    // this line.
    std::setlocale(LC_ALL, previous.c_str());
    // Skipping returns from the test, so it comes after the restore. The checks have run by then,
    // but without a comma locale they show nothing about one.
    if (applied == nullptr) {
        GTEST_SKIP() << "no locale other than C is installed";
    }
}

TEST(RoundHalfEven, RoundsTiesToTheEvenNeighbour) {
    // The lower limit is reached through a tie: -32768.5 goes to the even -32768, which still fits
    // in 16 bits.
    const std::pair<double, int> cases[] = {{8.5, 8},    {9.5, 10},        {2.5, 2},
                                            {-0.5, 0},   {-1.5, -2},       {2.4999, 2},
                                            {2.5001, 3}, {32767.4, 32767}, {-32768.5, -32768}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(vq::RoundHalfEven(value), expected) << value;
    }
}

TEST(RoundHalfEven, RaisesOverflowBeyondSixteenBits) {
    // 32767.5 is the mirror case: its even neighbour is 32768, one above the 16-bit maximum, so
    // the range must be checked after rounding.
    for (double value : {32767.5, 32768.0, -32769.0, 1e300, kInfinity, -kInfinity}) {
        try {
            (void)vq::RoundHalfEven(value, {"the test value", {}});
            // Reached when nothing was thrown; it records the failure and lets the loop go on to
            // the remaining values.
            ADD_FAILURE() << value << " did not overflow";
        } catch (const ArithmeticFault& fault) {
            EXPECT_EQ(fault.kind(), ArithmeticFault::Kind::Overflow) << value;
            // The fault must carry the step name its caller passed in. That is why the exception
            // is caught and inspected here, which EXPECT_THROW alone would not do.
            EXPECT_EQ(fault.step(), "the test value");
        }
    }
    EXPECT_THROW((void)vq::RoundHalfEven(std::nan("")), ArithmeticFault);
}

TEST(IntegerAndHexText, WriteDigitsWithoutPaddingOrPrefix) {
    EXPECT_EQ(vq::IntegerText(16), "16");
    EXPECT_EQ(vq::IntegerText(-7), "-7");
    EXPECT_EQ(vq::IntegerText(0), "0");
    EXPECT_EQ(vq::HexText(0x7F3F), "7F3F");
    EXPECT_EQ(vq::HexText(10), "A");
    EXPECT_EQ(vq::HexText(0), "0");
    // A negative value is written as its 32-bit two's complement pattern, not with a minus sign.
    EXPECT_EQ(vq::HexText(-1), "FFFFFFFF");
}

TEST(WithoutTrailingZeros, DropsTheFractionsEndingZerosAndABarePoint) {
    // Zeros are dropped after a decimal point alone: "100" stays whole, while "0.000" loses its
    // fraction and the point with it.
    const std::pair<std::string, std::string> cases[] = {
        {"137.500", "137.5"}, {"16.00", "16"}, {"-0.10", "-0.1"},
        {"100", "100"},       {"0.000", "0"},  {"7.3728", "7.3728"},
    };
    for (const auto& [decimal, trimmed] : cases) {
        EXPECT_EQ(vq::WithoutTrailingZeros(decimal), trimmed) << decimal;
    }
}

TEST(RegisterHexValue, ReadsOneToFourDigitsWithOrWithoutThePrefix) {
    // Unlike LeadingNumber, this reader takes the whole text or nothing: a blank, a sign, a stray
    // letter or a fifth digit gives no value. The empty optional keeps such input apart from a
    // valid "0".
    const std::pair<std::string_view, std::optional<std::uint16_t>> cases[] = {
        {"1C", 0x1C},         {"0x1c40", 0x1C40},   {"0XFFFF", 0xFFFF},      {"0", 0},
        {"", std::nullopt},   {"0x", std::nullopt}, {"10000", std::nullopt}, {"+1C", std::nullopt},
        {"-1", std::nullopt}, {"1G", std::nullopt}, {" 1C", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(vq::RegisterHexValue(text), value) << text;
    }
}

TEST(BoolTexts, RoundTrip) {
    EXPECT_EQ(vq::BoolText(true), "True");
    EXPECT_EQ(vq::BoolText(false), "False");
    EXPECT_TRUE(vq::TextBool("True"));
    EXPECT_FALSE(vq::TextBool("False"));
    // Case does not matter for reading, but text that is neither word throws instead of counting
    // as false.
    EXPECT_TRUE(vq::TextBool("TRUE"));
    EXPECT_THROW((void)vq::TextBool(""), InvalidArgument);
    EXPECT_THROW((void)vq::TextBool("yes"), InvalidArgument);
}

TEST(RepeatCharAndTextLength, CountCharacters) {
    EXPECT_EQ(vq::RepeatChar(3, '0'), "000");
    EXPECT_EQ(vq::RepeatChar(0, '0'), "");
    EXPECT_THROW((void)vq::RepeatChar(-1, '0'), InvalidArgument);
    EXPECT_EQ(vq::TextLength(""), 0);
    EXPECT_EQ(vq::TextLength("500000"), 6);
    // The micro sign takes two bytes in UTF-8 but counts as one character, so the length is 13 and
    // not the 14 bytes stored.
    EXPECT_EQ(vq::TextLength("2) Tbit (\u00B5s):"), 13);
}

} // namespace
