// Prints the README's table of record fields (cli/records/field_table.h) in Markdown, for
// tests/readme_fields.sh to compare with the README or write into it.
#include "cli/records/field_markdown.h"

#include <cstdio>

int main() {
    const std::string table = vq::cli::FieldTableMarkdown();
    return std::fwrite(table.data(), 1, table.size(), stdout) == table.size() ? 0 : 1;
}
