// A text the user gave, as a message shows it: so that a hostile argument or input line cannot
// drive the terminal, and an invisible byte is seen, control characters (bytes below 0x20, DEL,
// and the C1 controls U+0080 to U+009F) and bytes that are not UTF-8 are written as \xHH, NUL
// as \0; and only the start of a long text is shown, followed by "...".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq {

// The most characters of a user's text that a message quotes.
inline constexpr std::size_t kQuotedCharacters = 32;
// The most characters of a file's name that a message quotes: enough for a path that a person
// types or a file dialog gives.
inline constexpr std::size_t kQuotedPathCharacters = 256;

// The first `mostCharacters` characters of `text` (UTF-8; an escaped byte counts as one), the
// control and invalid bytes escaped, and "..." when the text is longer. A line end is escaped
// too, unless `keepLineEnds`: then each line is cut so.
std::string ShownText(std::string_view text, std::size_t mostCharacters = kQuotedCharacters,
                      bool keepLineEnds = false);

} // namespace vq
