// The command line's strict number readers: named texts with the value each gives or none, and
// for every accepted text without a suffix, the same double as the window's reader.
#include "cli/strict_number.h"
#include "runtime/conversions.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string_view>

namespace {

using vq::cli::MegahertzMeantByHertz;
using vq::cli::StrictBaudRate;
using vq::cli::StrictDecimal;

// An expected none means the reader has to refuse the whole text. The two columns differ just on
// the suffix rows, where the baud-rate reader scales by k or M and the plain decimal reader
// refuses.
struct Row {
    std::string_view text;
    std::optional<double> decimal;  // StrictDecimal
    std::optional<double> baudRate; // StrictBaudRate
};

constexpr std::optional<double> kNone;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Magnitudes outside the range of a double are accepted: 1e999 becomes infinity and 1e-400 becomes
// 0. The case of a suffix counts: 500k and 1M are read, 500K and 500m are refused. A readable
// beginning is not enough, so "16 " and "16MHz" give none.
const Row kRows[] = {
    {"16", 16, 16},
    {"11.0592", 11.0592, 11.0592},
    {"1.6e1", 16, 16},
    {"1.6E+1", 16, 16},
    {".5", 0.5, 0.5},
    {"5.", 5, 5},
    {"+20", 20, 20},
    {"-1", -1, -1},
    {"0", 0, 0},
    {"1e999", kInfinity, kInfinity},
    {"1e-400", 0, 0},
    {"500k", kNone, 500000},
    {"1M", kNone, 1000000},
    {"62.5k", kNone, 62500},
    {"500.5k", kNone, 500500},
    {"0.1k", kNone, 100},   // 0.1 * 1000 in double would be 100.00000000000001
    {"1e-3M", kNone, 1000}, // the exponent and the suffix add up
    {"16MHz", kNone, kNone},
    {"16,5", kNone, kNone},
    {"500 k", kNone, kNone},
    {"500 000", kNone, kNone},
    {" 16", kNone, kNone},
    {"16 ", kNone, kNone},
    {"", kNone, kNone},
    {".", kNone, kNone},
    {"+", kNone, kNone},
    {"1e", kNone, kNone},
    {"1e+", kNone, kNone},
    {"e5", kNone, kNone},
    {"1.2.3", kNone, kNone},
    {"0x10", kNone, kNone},
    {"inf", kNone, kNone},
    {"nan", kNone, kNone},
    {"500K", kNone, kNone},
    {"500m", kNone, kNone},
    {"5kk", kNone, kNone},
    {"k", kNone, kNone},
    {".k", kNone, kNone},
};

TEST(StrictNumbers, ReadWholeDecimalTextsOnly) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.text);
        // Comparing the optionals checks presence and value together: a reader that gave 0 for ""
        // would fail against none.
        EXPECT_EQ(StrictDecimal(row.text), row.decimal);
        EXPECT_EQ(StrictBaudRate(row.text), row.baudRate);
    }
}

TEST(StrictNumbers, GiveTheWindowReadersDoubleForEveryTextBothAccept) {
    const std::string_view texts[] = {"11.0592",
                                      "0.1",
                                      "7.3728",
                                      "3.125e-301",
                                      "1e-310",
                                      "123456789012345678901234567890",
                                      "0.30000000000000004",
                                      "2.2250738585072011e-308",
                                      "1.7976931348623157e308",
                                      "-0.0",
                                      "000016.000",
                                      "1000000"};
    for (const std::string_view text : texts) {
        SCOPED_TRACE(text);
        // Ends the test on a refused text, because the next line dereferences the optional.
        ASSERT_TRUE(StrictDecimal(text));
        // Compared without tolerance, so both readers must round alike even at the edges: 1e-310
        // is subnormal, 1.7976931348623157e308 is the largest finite double, and
        // 0.30000000000000004 is the double just above the one nearest to 0.3.
        EXPECT_EQ(*StrictDecimal(text), vq::LeadingNumber(text));
        EXPECT_EQ(*StrictBaudRate(text), vq::LeadingNumber(text));
    }
}

TEST(StrictNumbers, HintMegahertzForAValueThatLooksLikeHertz) {
    // Both ends of the hinted range belong to it: 100000 gives 0.1 and 20000000 gives 20, while
    // 99999 and 20000001 give none.
    const struct {
        double value;
        std::optional<double> meant;
    } cases[] = {
        {16000000, 16},    {11059200, 11.0592}, {100000, 0.1}, {20000000, 20},
        {20000001, kNone}, {99999, kNone},      {21, kNone},   {16, kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MegahertzMeantByHertz(c.value), c.meant) << c.value;
    }
}

} // namespace
