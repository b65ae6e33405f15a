#!/usr/bin/env bash
# Checks the library search path (RUNPATH and RPATH) of every program in the build tree's bin/
# folder and of every program that `cmake --install` puts into a scratch prefix. An entry may
# name only an absolute folder (or one under $ORIGIN) that holds a library the program needs:
# an empty entry, as CMake leaves in a padded RUNPATH, or a relative one makes the loader search
# the folder the program is started from, where anyone can plant a library.
# Usage: runpath_check.sh BUILD_DIR
set -euo pipefail

build_dir=$(realpath "$1")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

is_elf() {
    [[ -f $1 && $(head -c 4 "$1" | od -An -c | tr -d ' ') == '177ELF' ]]
}

# Prints one line per fault of the program $1's search path; prints nothing when it has none.
search_path_faults() {
    local program=$1 origin dynamic tag entries entry folder library found
    local -a needed folders
    origin=$(dirname "$program")
    dynamic=$(readelf -d "$program")
    mapfile -t needed < <(sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' <<<"$dynamic")
    for tag in RUNPATH RPATH; do
        grep -q "($tag)" <<<"$dynamic" || continue
        entries=$(sed -n "s/.*($tag).*\[\(.*\)\]\$/\1/p" <<<"$dynamic")
        # One entry per line, empty ones included ("a::" is "a", "" and "").
        mapfile -t folders < <(tr ':' '\n' <<<"$entries")
        for entry in "${folders[@]}"; do
            folder=${entry//\$\{ORIGIN\}/$origin}
            folder=${folder//\$ORIGIN/$origin}
            if [[ -z $entry ]]; then
                echo "$tag [$entries]: an empty entry searches the current folder"
            elif [[ $folder != /* ]]; then
                echo "$tag [$entries]: \"$entry\" is relative to the current folder"
            else
                found=no
                for library in "${needed[@]}"; do
                    [[ -e $folder/$library ]] && found=yes
                done
                [[ $found == yes ]] ||
                    echo "$tag [$entries]: \"$entry\" holds no library the program needs"
            fi
        done
    done
}

checked=0
failed=0
while IFS= read -r -d '' program; do
    is_elf "$program" || continue
    checked=$((checked + 1))
    faults=$(search_path_faults "$program" | sort -u)
    if [[ -n $faults ]]; then
        failed=$((failed + 1))
        echo "FAIL $program"
        sed 's/^/    /' <<<"$faults"
    fi
done < <(find "$build_dir/bin" "$prefix" -type f -print0)

echo "$checked programs checked, $failed with a library search path they must not have"
[[ $checked -gt 0 && $failed -eq 0 ]]
