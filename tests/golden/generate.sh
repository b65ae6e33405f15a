#!/usr/bin/env bash
# Writes the golden corpus: the seeded batch input under inputs/ and, for every case of
# cases.txt, what PROGRAM (a build's vq824t-btr) writes to standard output and standard error,
# and its exit status, under expected/. Run it only when an output is meant to change, and
# review the difference before committing it.
#
#   bash tests/golden/generate.sh build/bin/vq824t-btr
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
mkdir -p "$here/inputs" "$here/expected"

# A fixed linear congruential generator, so that the same pairs come out on every machine.
state=824
next_random() { # $1: number of values; sets `random` to 0 .. $1-1
    state=$(((state * 1103515245 + 12345) % 2147483648))
    random=$(((state >> 8) % $1))
}

write_pairs() {
    local cpu_fractions=("" ".5" ".25" ".3728" ".8432" ".192")
    local common_bauds=(1000000 800000 500000 250000 125000 100000 83333 62500 50000 33333
        20000 10000 6250 5000)
    # The worked examples, with the blanks a hand-written file has.
    printf '16 500000\n20\t1000000\n  19 1000000  \n20 400000\n16 1000000\n20 6250\n'
    printf '1 1000000\n\n'
    local index cpu baud
    for ((index = 0; index < 60; index++)); do
        next_random 20
        cpu=$((random + 1))
        next_random ${#cpu_fractions[@]}
        [[ $cpu -lt 20 ]] && cpu+=${cpu_fractions[random]}
        next_random 3
        if ((random == 0)); then
            next_random 999000
            baud=$((random + 1000))
        else
            next_random ${#common_bauds[@]}
            baud=${common_bauds[random]}
        fi
        printf '%s %s\n' "$cpu" "$baud"
        # Every so often a line that is no pair, out of range or too small to compute with.
        case $((index % 20)) in
        3) printf '16\n' ;;
        7) printf '16 500000 7\n' ;;
        9) printf '21 500000\n0 0\n16 1000001\n' ;;
        13) printf '16 1e-303\n1e-307 500000\n20 1e-302\n' ;;
        17) printf '\t \n' ;;
        esac
    done
}

write_pairs >"$here/inputs/pairs.txt"

# In tests/, where a case names a sample file as bus_files/can0.json.
cd "$here/.."

while read -r name input arguments; do
    [[ -z $name || $name == \#* ]] && continue
    stdin=/dev/null
    [[ $input != - ]] && stdin=$here/inputs/$input
    status=0
    # shellcheck disable=SC2086 # the arguments are split at blanks on purpose
    "$program" $arguments <"$stdin" >"$here/expected/$name.out" \
        2>"$here/expected/$name.err" || status=$?
    echo "$status" >"$here/expected/$name.status"
done <"$here/cases.txt"
