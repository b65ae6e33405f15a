// The two inputs of the search, their accepted ranges and the message shown when a value is
// outside. The main window's boxes and the command line check their texts with this one code.
#pragma once

#include <string_view>

namespace vq::engine {

struct InputField {
    std::string_view quantity;     // what the value is, for screen readers and help texts
    std::string_view unit;         // "MHz" or "Bd"
    double upperBound;             // inclusive; the lower bound 0 is excluded
    std::string_view rangeMessage; // the line that reports a value outside ]0; upperBound]
    int typedLengthLimit;          // most characters a user can type into the box
};

inline constexpr InputField kCpuFreqField{"CPU frequency", "MHz", 20.0,
                                          "Freq. must be in range ]0;20]", 2};
inline constexpr InputField kBaudrateField{"baud rate", "Bd", 1000000.0,
                                           "Baudrate must be in range ]0;1.000.000]", 7};

// Whether `value` lies in the field's range ]0; upperBound]; NaN does not.
constexpr bool InRange(const InputField& field, double value) {
    return value > 0 && value <= field.upperBound;
}

struct CheckedInput {
    double value; // the leading number of the text, 0 when it holds none
    bool inRange; // value in ]0; upperBound]
};

// Reads the leading number of `text` and tests it against the field's range. A number beyond
// the double range reads as infinity and fails the upper bound; one too small reads as 0 and
// fails the lower bound.
CheckedInput CheckInput(const InputField& field, std::string_view text);

} // namespace vq::engine
