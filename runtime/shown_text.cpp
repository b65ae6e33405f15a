/*
 * Turns a text into one that a message can show, in one pass that takes pieces off the front of a
 * view. Printable ASCII is copied at once; bytes from 0x80 on are judged by SequenceLength, and
 * controls and malformed bytes go to AppendEscaped. Every turn of the loop shortens the view or
 * leaves the loop, so it ends.
 */
#include "runtime/shown_text.h"

#include <algorithm>
#include <cstdint>

namespace vq {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, a value above U+10FFFF).
std::size_t SequenceLength(std::string_view text) {
    // Through an unsigned byte, because a plain char may be signed and 0xC2 would then compare as
    // negative. The text must not be empty.
    const auto byte = [&text](std::size_t index) { return static_cast<std::uint8_t>(text[index]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t secondLow = 0x80;
    std::uint8_t secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrower second byte shuts out overlong forms (E0 80 80) and, after ED, the
        // surrogates (ED A0 80).
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so that a sequence cut off at the text's end is never read past
    // it.
    if (text.size() < length || byte(1) < secondLow || byte(1) > secondHigh) {
        return 0;
    }
    for (std::size_t index = 2; index < length; ++index) {
        if (byte(index) < 0x80 || byte(index) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void AppendEscaped(std::string& shown, std::uint8_t byte) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    if (byte == 0) {
        shown += "\\0";
        return;
    }
    shown += "\\x";
    shown += kDigits[byte >> 4];
    shown += kDigits[byte & 0x0F];
}

} // namespace

std::string ShownText(std::string_view text, std::size_t mostCharacters, bool keepLineEnds) {
    std::string shown;
    std::size_t characters = 0;
    while (!text.empty()) {
        if (characters == mostCharacters && !(keepLineEnds && text.front() == '\n')) {
            shown += "...";
            if (!keepLineEnds) {
                break;
            }
            // With line ends kept, only the rest of this line is dropped. The line end itself
            // stays, to be copied next and to start the count anew; without one the view becomes
            // empty.
            text.remove_prefix(std::min(text.find('\n'), text.size()));
            continue;
        }
        ++characters;
        const auto byte = static_cast<std::uint8_t>(text.front());
        if (byte >= 0x20 && byte < 0x7F) {
            shown += text.front();
            text.remove_prefix(1);
            continue;
        }
        if (byte == '\n' && keepLineEnds) {
            shown += '\n';
            characters = 0;
            text.remove_prefix(1);
            continue;
        }
        const std::size_t length = byte < 0x80 ? 0 : SequenceLength(text);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
        const bool c1Control =
            length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[1]) < 0xA0;
        if (length == 0 || c1Control) {
            for (std::size_t index = 0; index < (c1Control ? 2 : 1); ++index) {
                AppendEscaped(shown, static_cast<std::uint8_t>(text[index]));
            }
            text.remove_prefix(c1Control ? 2 : 1);
            continue;
        }
        shown.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return shown;
}

} // namespace vq
