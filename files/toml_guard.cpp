#include "files/toml_guard.h"

#include "files/bus_file.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vq::files {
namespace {

// Whether toml++ 3.3's test for non-ASCII white space reaches its unreachable branch for `c`
// (undefined behaviour): the characters of U+00A1 to U+0499, U+2D6E to U+3167 and U+FCF6 to
// U+FEFE that its table does not sort out first.
bool UnsafeForWhitespaceTest(char32_t c) {
    if (c < 0xA0 || c > 0xFEFF || c == 0xA0 || c == 0x3000 || c == 0xFEFF) {
        return false;
    }
    const auto index = (static_cast<std::uint64_t>(c) - 0xA0) / 0x3FA;
    return index == 0 || index == 11 || index == 63;
}

// The code point that starts at `text[at]` and its length in bytes; a byte that starts no valid
// UTF-8 sequence counts as itself (the parser reports it).
std::pair<char32_t, std::size_t> CodePointAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead < 0x80 || at + length > text.size()) {
        return {lead, 1};
    }
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {lead, 1};
        }
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

// The levels of the tree that toml++ builds as the text goes, and how many keys and values it
// holds, followed outside texts and comments. A statement starts at the table header's level;
// each key component, inline table and array goes one level down; "," and the closing bracket
// come back to the level of the enclosing inline value.
class ShapeCounter {
public:
    // Why the text is refused after what has been seen, or nothing.
    std::optional<std::string> Fault() const {
        if (depth_ > kDeepestTomlNesting) {
            return "is not a bus file: its keys, tables and inline values nest more than " +
                   std::to_string(kDeepestTomlNesting) + " levels deep here.";
        }
        if (values_ > kMostTomlValues) {
            return "is not a bus file: it holds more than " + std::to_string(kMostTomlValues) +
                   " keys and values.";
        }
        return std::nullopt;
    }

    // Whether a key or a header component starts here (a quote or a bare key character).
    bool AwaitsKey() const { return place_ == Place::KeyStart || place_ == Place::HeaderStart; }

    // A key component or a header component starts (its first character, or a quote).
    void KeyStarts() {
        place_ = place_ == Place::HeaderStart ? Place::Header : Place::Key;
        Down();
    }

    // `c`, a character outside texts and comments that is no blank.
    void Take(char32_t c) {
        const bool in_value = place_ == Place::Value;
        if (c == '\n') {
            if (open_.empty()) {
                place_ = Place::KeyStart;
                depth_ = header_depth_;
            }
        } else if (c == '.' && (place_ == Place::Key || place_ == Place::Header)) {
            place_ = place_ == Place::Key ? Place::KeyStart : Place::HeaderStart;
        } else if (c == '[' && place_ == Place::KeyStart && open_.empty() &&
                   depth_ == header_depth_) {
            place_ = Place::HeaderStart;
            depth_ = 0;
        } else if (c == '[' && place_ == Place::HeaderStart && depth_ == 0) {
            // the second bracket of [[array.of.tables]]
        } else if (c == ']' && place_ == Place::Header) {
            header_depth_ = depth_;
            place_ = Place::AfterHeader;
        } else if (c == '=' && place_ == Place::Key) {
            place_ = Place::Value;
        } else if ((c == '[' || c == '{') && in_value) {
            open_.push_back({c, depth_});
            Down();
            place_ = c == '{' ? Place::KeyStart : Place::Value;
        } else if (c == ',' && !open_.empty()) {
            depth_ = open_.back().depth + 1;
            place_ = open_.back().bracket == '{' ? Place::KeyStart : Place::Value;
            values_ += open_.back().bracket == '[' ? 1 : 0;
        } else if ((c == ']' || c == '}') && !open_.empty()) {
            depth_ = open_.back().depth;
            open_.pop_back();
            place_ = Place::AfterValue;
        } else if (AwaitsKey() && c != '#') {
            KeyStarts();
        } else if (in_value) {
            place_ = Place::AfterValue;
        }
    }

private:
    void Down() {
        ++depth_;
        ++values_;
    }

    // Where the scan stands: before or in a key or a header's component, after a header, in or
    // after a value.
    enum class Place { KeyStart, Key, HeaderStart, Header, AfterHeader, Value, AfterValue };
    struct Open {
        char32_t bracket;
        int depth; // the level before it opened
    };
    Place place_ = Place::KeyStart;
    int depth_ = 0;
    int header_depth_ = 0;
    std::size_t values_ = 0;
    std::vector<Open> open_; // at most kDeepestTomlNesting long: a deeper one is refused first
};

} // namespace

void GuardTomlText(std::string_view text, const std::string& file) {
    enum class State { Outside, Comment, Basic, MultiLineBasic, Literal, MultiLineLiteral };
    State state = State::Outside;
    bool value_text = false;  // the text being read follows "="
    char last_outside = '\n'; // the last character outside texts and comments, but spaces
    bool skipping = false;    // after a line-ending backslash, the parser tests each next character
    ShapeCounter shape;
    const auto fail = [&](std::size_t at, const std::string& message) {
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
        throw BusFileError(file, static_cast<int>(line), "(TOML)", message);
    };
    const auto starts = [&](std::size_t at, std::string_view with) {
        return text.substr(at, with.size()) == with;
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = CodePointAt(text, at);
        if (UnsafeForWhitespaceTest(c) &&
            (state == State::Outside || skipping || (state != State::Comment && !value_text))) {
            fail(at, "is not a bus file: a character such as this one may stand only in a comment "
                     "or in a text in quotes after \"=\".");
        }
        if (skipping) {
            skipping = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }
        std::size_t step = length;
        switch (state) {
        case State::Outside:
            if (c == '#') {
                state = State::Comment;
            } else if (c == '"' || c == '\'') {
                if (shape.AwaitsKey()) {
                    shape.KeyStarts();
                }
                const bool multi_line = starts(at, c == '"' ? "\"\"\"" : "'''");
                state = c == '"' ? (multi_line ? State::MultiLineBasic : State::Basic)
                                 : (multi_line ? State::MultiLineLiteral : State::Literal);
                value_text = last_outside == '=';
                step = multi_line ? 3 : 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                shape.Take(c);
                last_outside = c < 0x80 ? static_cast<char>(c) : '?';
            }
            break;
        case State::Comment:
            if (c == '\n') {
                state = State::Outside;
                shape.Take(c);
            }
            break;
        case State::Basic:
        case State::MultiLineBasic:
            if (c == '\\' && at + 1 < text.size()) {
                const auto [escaped, escaped_length] = CodePointAt(text, at + 1);
                if (state == State::MultiLineBasic &&
                    (escaped == ' ' || escaped == '\t' || escaped == '\r' || escaped == '\n')) {
                    skipping = true;
                } else {
                    if (state == State::MultiLineBasic && UnsafeForWhitespaceTest(escaped)) {
                        fail(at, "is not TOML: a backslash before this character is no escape.");
                    }
                    step = 1 + escaped_length;
                }
            } else if (state == State::Basic ? (c == '"' || c == '\n') : starts(at, "\"\"\"")) {
                step = state == State::Basic ? 1 : 3;
                state = State::Outside;
                last_outside = '"';
            }
            break;
        case State::Literal:
        case State::MultiLineLiteral:
            if (state == State::Literal ? (c == '\'' || c == '\n') : starts(at, "'''")) {
                step = state == State::Literal ? 1 : 3;
                state = State::Outside;
                last_outside = '"';
            }
            break;
        }
        if (const auto fault = shape.Fault()) {
            fail(at, *fault);
        }
        at += step;
    }
}

} // namespace vq::files
