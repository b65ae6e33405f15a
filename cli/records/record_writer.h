// The writer of records as CSV lines or JSON objects, made for each kind of record from the field
// table (field_table.h): a kind's fields are written in their order, each by the writer of its
// member's type, with no look-up per field at run time.
#pragma once

#include "cli/records/field_table.h"

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vq::cli {

enum class RecordSyntax { Csv, Json };

// Writes records of one kind, or of several kinds joined (a host record: the proposal's fields
// followed by the host's), as CSV lines or JSON objects.
//
// Finding a double's shortest text costs more than any other part of a record, and most values
// recur: the inputs and the prescaler's values over the records of a pair, the real sample point
// and the tolerance of a segment split over a whole batch. So each double's text is remembered by
// the value's bits in a table of recent values.
class RecordWriter {
public:
    RecordWriter(RecordSyntax syntax, std::span<const RecordKind* const> kinds);
    RecordWriter(RecordSyntax syntax, std::initializer_list<const RecordKind*> kinds)
        : RecordWriter(syntax, std::span(kinds.begin(), kinds.size())) {}
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // The CSV header line of the fields, without its line end.
    std::string CsvHeader() const;

    // The record's text: the CSV line without its line end, or the JSON object "{...}"; valid
    // until the next call.
    std::string_view Of(const Record& record);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vq::cli
