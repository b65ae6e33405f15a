/*
 * Turns single values into record text: doubles through std::to_chars, strings byte by byte with
 * JSON escapes. The Write functions fill the caller's buffer, which must have room for the longest
 * result, and return the end without a terminating null; the Append functions bring their own
 * buffer. JSON numbers build on the shortest text, so CSV and JSON show the same digits.
 */
#include "cli/records/value_texts.h"

#include "engine/search/result_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace vq::cli {

char* WriteShortestDouble(char* first, double value) {
    std::to_chars_result written =
        std::to_chars(first, first + kLongestDouble, value, std::chars_format::fixed);
    // 1e-300 in plain digits needs over 300 characters, so the first call fails; the exponent form
    // takes at most 24 and starts again at `first`.
    if (written.ec != std::errc()) {
        written = std::to_chars(first, first + kLongestDouble, value);
    }
    return written.ptr;
}

void AppendShortestDouble(std::string& text, double value) {
    char digits[kLongestDouble];
    text.append(digits, WriteShortestDouble(digits, value));
}

char* WriteJsonNumber(char* first, double value) {
    if (!std::isfinite(value)) {
        return std::copy_n("null", 4, first);
    }
    char* const end = WriteShortestDouble(first, value);
    constexpr std::string_view kFloatingPointMarks = ".e";
    // 500000 has neither mark and gets ".0"; 0.5 and 1e-300 stay as they are.
    if (std::find_first_of(first, end, kFloatingPointMarks.begin(), kFloatingPointMarks.end()) !=
        end) {
        return end;
    }
    return std::copy_n(".0", 2, end);
}

void AppendJsonNumber(std::string& text, double value) {
    char digits[kLongestDouble + 2];
    text.append(digits, WriteJsonNumber(digits, value));
}

void AppendJsonString(std::string& text, std::string_view value) {
    text += '"';
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        const auto byte = static_cast<unsigned char>(c);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        const bool c1Control = byte == 0xC2 && at + 1 < value.size() &&
                               static_cast<unsigned char>(value[at + 1]) >= 0x80 &&
                               static_cast<unsigned char>(value[at + 1]) < 0xA0;
        if (c == '"' || c == '\\') {
            text.append(1, '\\') += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            text.append("\\u00").append(engine::HexFormat(byte, 2));
        } else if (c1Control) {
            text.append("\\u00").append(
                engine::HexFormat(static_cast<unsigned char>(value[++at]), 2));
        } else {
            text += c;
        }
    }
    text += '"';
}

} // namespace vq::cli
