#include "cli/records/fields_help.h"

#include "cli/records/field_table.h"

#include <algorithm>
#include <vector>

namespace vq::cli {
namespace {

// The columns of a text in characters, not bytes: "µs" is 2.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

constexpr std::size_t kHelpWidth = 79;

// `words` after `line`, broken at spaces into lines of at most kHelpWidth columns, each next
// line starting with `indent` blanks.
void AppendWrapped(std::string& text, std::string line, std::string_view words,
                   std::size_t indent) {
    while (Columns(line) + words.size() > kHelpWidth) {
        const std::size_t room = kHelpWidth - Columns(line);
        const std::size_t cut = words.substr(0, room + 1).rfind(' ');
        if (cut == std::string_view::npos || cut == 0) {
            break;
        }
        text.append(line).append(words.substr(0, cut)) += '\n';
        words.remove_prefix(cut + 1);
        line.assign(indent, ' ');
    }
    text.append(line).append(words) += '\n';
}

// A line per field: name, unit and meaning in columns, the name at least two blanks before the
// rest (help2man's mark of a tag); a name too long for its column stands on a line of its own.
// A long meaning goes on under the first column after the name (the unit's, or the meaning's
// when there is no unit), which help2man takes as the same paragraph.
void AppendFieldLine(std::string& text, const FieldRow& row) {
    constexpr std::size_t kNameWidth = 24;
    constexpr std::size_t kUnitWidth = 4;
    constexpr std::size_t kMeaningColumn = 2 + kNameWidth + kUnitWidth;
    std::string line = "  " + std::string(row.name);
    if (row.name.size() + 2 <= kNameWidth) {
        line.append(kNameWidth - row.name.size(), ' ');
    } else {
        text.append(line) += '\n';
        line.assign(2 + kNameWidth, ' ');
    }
    line.append(row.unit).append(kUnitWidth - std::min(kUnitWidth, Columns(row.unit)), ' ');
    AppendWrapped(text, line, row.meaning, row.unit.empty() ? kMeaningColumn : 2 + kNameWidth);
}

} // namespace

// The first kind lists its fields in full; each later one its order, then in full only the
// fields that no kind before it described.
void AppendRecordFieldsHelp(std::string& text) {
    std::vector<bool> described(kFields.size(), false);
    for (const RecordKind* kind : kRecordKinds) {
        // The bus's kinds are parts of one document: one paragraph.
        const bool continues = kind == &kBusVq824tRecord || kind == &kBusPairRecord;
        text.append(continues ? "" : "\n").append(kind->about) += '\n';
        if (kind != kRecordKinds.front()) {
            std::string order;
            for (const Field field : kind->fields) {
                order.append(order.empty() ? "" : ", ").append(RowOf(field).name);
            }
            // A tag and its text to help2man, the text's lines in one column.
            AppendWrapped(text, "  in order:  ", order, 13);
        }
        for (const Field field : kind->fields) {
            const auto index = static_cast<std::size_t>(field);
            if (!described[index]) {
                described[index] = true;
                AppendFieldLine(text, kFields[index]);
            }
        }
    }
    text += '\n';
}

} // namespace vq::cli
