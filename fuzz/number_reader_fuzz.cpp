// The number reader of the input boxes and the command line against glibc's strtod, which
// rounds correctly for any number of digits, and the boxes' range check against the number
// read that way.
#include "engine/search/input_fields.h"
#include "fuzz/fuzz_check.h"
#include "runtime/conversions.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number the documented grammar finds at the start of `text`: blanks go wherever they
// stand, so they are dropped first; then a sign, digits with at most one point, and an
// exponent that counts only with a digit. The part matched is handed to strtod as it stands.
double ReferenceLeadingNumber(std::string_view text) {
    std::string compact;
    for (const char c : text) {
        if (!isBlank(c)) {
            compact += c;
        }
    }
    std::size_t end = 0;
    if (end < compact.size() && (compact[end] == '+' || compact[end] == '-')) {
        ++end;
    }
    bool anyDigit = false;
    bool pointSeen = false;
    for (; end < compact.size(); ++end) {
        if (isDigit(compact[end])) {
            anyDigit = true;
        } else if (compact[end] == '.' && !pointSeen) {
            pointSeen = true;
        } else {
            break;
        }
    }
    if (!anyDigit) {
        return 0.0;
    }
    if (end < compact.size() && (compact[end] == 'e' || compact[end] == 'E')) {
        std::size_t exponentEnd = end + 1;
        if (exponentEnd < compact.size() &&
            (compact[exponentEnd] == '+' || compact[exponentEnd] == '-')) {
            ++exponentEnd;
        }
        if (exponentEnd < compact.size() && isDigit(compact[exponentEnd])) {
            end = exponentEnd;
            while (end < compact.size() && isDigit(compact[end])) {
                ++end;
            }
        }
    }
    compact.resize(end);
    const double value = std::strtod(compact.c_str(), nullptr);
    return value == 0.0 ? 0.0 : value; // no negative zero
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vq::fuzz::Check;
    using vq::fuzz::Exact;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const double value = vq::LeadingNumber(text);
    const double expected = ReferenceLeadingNumber(text);
    Check(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(expected),
          "LeadingNumber reads the same double as strtod",
          "read " + Exact(value) + ", strtod " + Exact(expected));

    for (const vq::engine::InputField& field :
         {vq::engine::kCpuFreqField, vq::engine::kBaudrateField}) {
        const vq::engine::CheckedInput checked = vq::engine::CheckInput(field, text);
        Check(std::bit_cast<std::uint64_t>(checked.value) == std::bit_cast<std::uint64_t>(value),
              "the box check reads the number the reader reads", std::string(field.quantity));
        Check(checked.inRange == (expected > 0 && expected <= field.upperBound),
              "the box check accepts exactly ]0; upper bound]",
              std::string(field.quantity) + " " + Exact(expected));
    }
    return 0;
}
