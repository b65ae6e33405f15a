// The record fields as --help (and so the manual page) lists them, made from the field table.
#pragma once

#include <string>

namespace vq::cli {

// The fields of every kind: each kind's introduction, then a line per field with its name, unit
// and meaning in columns, wrapped at 79 columns.
void AppendRecordFieldsHelp(std::string& text);

} // namespace vq::cli
