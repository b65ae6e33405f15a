#!/usr/bin/env bash
# The README's table of record fields is made from the program's record table: this compares
# the README's section between its two markers with what GENERATOR (a build's
# readme_fields) prints, and with --write puts that output there instead.
#   bash tests/readme_fields.sh build/bin/readme_fields README.md [--write]
set -euo pipefail
generator=$1
readme=$2
begin='<!-- record fields: made from cli/records/field_table.h by tests/readme_fields.sh -->'
end='<!-- end of record fields -->'
for marker in "$begin" "$end"; do
    if [[ $(grep -cxF -- "$marker" "$readme") != 1 ]]; then
        echo "$readme must hold the line \"$marker\" once" >&2
        exit 1
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$generator" >"$scratch/table.md"
# The README with the generator's table between the markers.
awk -v begin="$begin" -v end="$end" -v table="$scratch/table.md" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }
' "$readme" >"$scratch/README.md"

if [[ ${3:-} == --write ]]; then
    cat "$scratch/README.md" >"$readme"
elif ! diff -u "$readme" "$scratch/README.md"; then
    echo "The README's field table differs from the record table; to write it anew:" >&2
    echo "  bash tests/readme_fields.sh $generator $readme --write" >&2
    exit 1
fi
