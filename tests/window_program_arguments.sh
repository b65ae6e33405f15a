#!/usr/bin/env bash
# The window program's own command line, as a user's shell runs it: --help and --version answer
# with no display at all (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), and an argument that
# Qt does not take is a usage error of one line, before any window opens.
#   window_program_arguments.sh PROGRAM VERSION
set -euo pipefail

program=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Where Qt wants its runtime folder, so that it has nothing to warn of.
mkdir -m 0700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Runs the program with ENVIRONMENT... -- ARGUMENTS... and checks its status, that its standard
# output starts with OUT_START and that its standard error is ERR (both may be empty).
check() {
    local status=$1 out_start=$2 err=$3
    shift 3
    local environment=()
    while [[ $1 != -- ]]; do
        environment+=("$1")
        shift
    done
    shift
    local got=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${environment[@]}" \
        timeout 20 "$program" "$@" >"$scratch/out" 2>"$scratch/err" || got=$?
    local case="vq824t-bit-timing $*"
    ((got == status)) || fail "$case: status $got, expected $status"
    [[ $(head -c ${#out_start} "$scratch/out") == "$out_start" ]] ||
        fail "$case: standard output '$(head -c 200 "$scratch/out")', expected it to start with '$out_start'"
    [[ $(<"$scratch/err") == "$err" ]] ||
        fail "$case: standard error '$(<"$scratch/err")', expected '$err'"
}

usage_start='Usage: vq824t-bit-timing [QT-OPTIONS]'
left="vq824t-bit-timing: unexpected argument"
takes="the program takes only Qt's options, --help and --version"
#     status  output starts with          standard error                      environment -- arguments
check 0 "$usage_start"                    ''                                        -- --help
check 0 "$usage_start"                    ''                                        -- -h
check 0 "vq824t-bit-timing $version"      ''                                        -- --version
check 0 "vq824t-bit-timing $version"      ''                                        -- -V
check 0 "$usage_start"                    ''                                        -- -style Fusion --help
check 2 ''  "$left \"bus.toml\": $takes"                  QT_QPA_PLATFORM=offscreen -- bus.toml
check 2 ''  "$left \"--batch\": $takes"                   QT_QPA_PLATFORM=offscreen -- -style Fusion --batch
check 2 ''  "$left \"x\": $takes"                         -- -platform offscreen x
check 2 ''  "$left \"\\x1B[2J\": $takes"                  QT_QPA_PLATFORM=offscreen -- $'\e[2J'

# The version is the whole line.
[[ $(env -u DISPLAY "$program" --version) == "vq824t-bit-timing $version" ]] ||
    fail "--version prints '$(env -u DISPLAY "$program" --version)'"

((failures == 0)) || exit 1
echo PASS
