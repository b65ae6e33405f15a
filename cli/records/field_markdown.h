// The README's table of record fields, made from the field table (tests/readme_fields.sh keeps
// the README's copy equal to it).
#pragma once

#include <string>

namespace vq::cli {

// The table in Markdown: every field of every kind once, with its unit, meaning and the records
// it is in, then each kind's order.
std::string FieldTableMarkdown();

} // namespace vq::cli
