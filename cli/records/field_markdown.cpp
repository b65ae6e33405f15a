/*
 * Builds the README's field reference as one string in two passes over kRecordKinds. The first
 * writes a Markdown row for a field when it meets it for the first time, with the labels of all
 * kinds that list it; the second writes each kind's own field order. Nothing is kept between
 * calls, so the text depends on the constant tables alone.
 */
#include "cli/records/field_markdown.h"

#include "cli/records/field_table.h"

#include <algorithm>
#include <vector>

namespace vq::cli {

std::string FieldTableMarkdown() {
    const std::span<const RecordKind* const> kinds = kRecordKinds;
    std::string text = "| Field | Unit | Meaning | In |\n|---|---|---|---|\n";
    // Every field once, in the order of the kinds that write it first.
    std::vector<bool> written(kFields.size(), false);
    for (const RecordKind* kind : kinds) {
        for (const Field field : kind->fields) {
            const auto index = static_cast<std::size_t>(field);
            // Seen fields are marked by Field, not by name: node_name and controller_name are both
            // written as "name" and get a row each.
            if (written[index]) {
                continue;
            }
            written[index] = true;
            const FieldRow& row = kFields[index];
            text.append("| `").append(row.name).append("` | ").append(row.unit).append(" | ");
            // A bar in a cell would end it.
            for (const char c : row.meaning) {
                text.append(c == '|' ? "\\|" : std::string_view(&c, 1));
            }
            text.append(" |");
            const char* separator = " ";
            for (const RecordKind* other : kinds) {
                if (std::find(other->fields.begin(), other->fields.end(), field) !=
                    other->fields.end()) {
                    text.append(separator).append(other->label);
                    separator = ", ";
                }
            }
            text += " |\n";
        }
    }
    text += "\nIn order:\n\n";
    for (const RecordKind* kind : kinds) {
        text.append("- ").append(kind->label).append(":");
        // A kind's own list leaves out the fields of the kind it follows, so these are given by
        // label.
        if (kind->follows != nullptr) {
            text.append(" the fields of ").append(kind->follows->label).append(", then");
        }
        const char* separator = " ";
        for (const Field field : kind->fields) {
            text.append(separator).append("`").append(RowOf(field).name).append("`");
            separator = ", ";
        }
        text += '\n';
    }
    return text;
}

} // namespace vq::cli
