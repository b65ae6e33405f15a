#!/usr/bin/env bash
# The two manual pages as a reader gets them: groff renders each without a warning (-ww, the
# input read as UTF-8), man -l shows each, and the page that help2man makes of vq824t-btr's
# --help keeps every entry of the help (an option, an example, a field, an exit status) as one
# paragraph of its own, with the µ of µs. The window program's page names its windows and the
# files they read.
#   manual_pages.sh BTR_PROGRAM BTR_PAGE.1.gz WINDOW_PAGE.1.gz
set -euo pipefail

program=$1
btr_page=$2
window_page=$3
export LC_ALL=C.UTF-8
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Prints PAGE rendered as plain text (no hyphenation, no bold or underline); a warning fails.
rendered() {
    local page=$1 warnings
    warnings=$(zcat "$page" | groff -K utf-8 -ww -man -Tutf8 -rHY=0 -P-cbou 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "groff warns of $page: $warnings"
    zcat "$page" | groff -K utf-8 -man -Tutf8 -rHY=0 -P-cbou 2>/dev/null
}

for page in "$btr_page" "$window_page"; do
    shown=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed: $shown"
    [[ -z $shown ]] || fail "man -l $page says: $shown"
    [[ $(MANWIDTH=80 man -l "$page" 2>/dev/null | wc -l) -gt 20 ]] || fail "man -l $page shows nothing"
done

# The entries of a help text, one per line, their blanks squeezed: a line indented by two
# blanks whose tag stands two blanks before its text or above a line indented by 20 or more
# (as help2man reads them), with the more deeply indented lines that follow it. The usage's
# "  or:" lines are the synopsis.
help_entries() {
    awk '
        BEGIN { deep = "^" sprintf("%20s", "") " *[^ ]" }
        function flush() { if (entry != "") print entry; entry = "" }
        /^  [^ ]/ && !/^  or:/ {
            flush()
            candidate = $0
            if (candidate ~ /^  [^ ]+( [^ ]+)*  +[^ ]/) { entry = candidate; next }
            pending = candidate; next
        }
        pending != "" && $0 ~ deep { entry = pending " " $0; pending = ""; next }
        { pending = "" }
        entry != "" && /^   +[^ ]/ { entry = entry " " $0; next }
        { flush() }
        END { flush() }' | tr -s ' ' | sed 's/^ //'
}

# The paragraphs of a rendered page, one per line, their blanks squeezed; headings (indented
# less than 7 columns, as are the running header and footer) left out.
page_paragraphs() {
    awk '
        /^$/ { if (paragraph != "") print paragraph; paragraph = ""; next }
        /^       / { paragraph = paragraph " " $0 }
        END { if (paragraph != "") print paragraph }' | tr -s ' ' | sed 's/^ //'
}

btr_text=$(rendered "$btr_page")
[[ $btr_text == *$'\u00B5s'* ]] || fail "the vq824t-btr page holds no µ (U+00B5)"
mapfile -t entries < <("$program" --help | help_entries)
((${#entries[@]} > 100)) || fail "only ${#entries[@]} entries read from the help"
declare -A paragraphs=()
while IFS= read -r paragraph; do
    paragraphs[$paragraph]=1
done < <(page_paragraphs <<<"$btr_text")
for entry in "${entries[@]}"; do
    [[ -n ${paragraphs[$entry]:-} ]] || fail "the vq824t-btr page has no paragraph '$entry'"
done
examples=0
for entry in "${entries[@]}"; do
    [[ $entry == 'vq824t-btr '* ]] && examples=$((examples + 1))
done
((examples >= 10)) || fail "only $examples examples read from the help"

window_text=$(rendered "$window_page")
[[ $window_text != *'reads no files'* ]] || fail "the window program's page says it reads no files"
for words in 'Bit timing details' 'Check a bus' 'Bus check' 'Open...' 'Save...' 'bus files' \
    '--help' '--version'; do
    [[ $(tr -s ' \n' ' ' <<<"$window_text") == *"$words"* ]] ||
        fail "the window program's page does not name '$words'"
done

((failures == 0)) || exit 1
echo PASS
