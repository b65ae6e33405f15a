#!/usr/bin/env bash
# vq824t-btr's bash completion as a user's shell gets it: bash-completion finds the installed
# file by the program's name under PREFIX/share, and each case types a command line and
# compares what the completion offers (COMPREPLY, filled through compgen) with what it must be.
# A last case gives the completion a program whose --help lists a set of names it has never
# seen, which must complete without a change to the completion.
#   bash_completion.sh PREFIX        (PREFIX/bin/vq824t-btr, PREFIX/share/bash-completion/...)
set -euo pipefail

prefix=$(realpath "$1")
export PATH=$prefix/bin:$PATH
export XDG_DATA_DIRS=$prefix/share
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export BASH_COMPLETION_USER_DIR=$scratch/no-user-completions

# bash-completion's own start, then its loader for the one command, as at the first Tab.
set +eu
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
set -eu
__load_completion vq824t-btr || {
    echo "FAIL: bash-completion found no completion for vq824t-btr under $prefix/share" >&2
    exit 1
}
read -r -a spec <<<"$(complete -p vq824t-btr)"
function=${spec[2]}

failures=0
# Completes LINE (the cursor at its end) as bash does, and prints the offers sorted, one line.
offers() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    # Split as readline does, with "=" a word of its own.
    read -r -a COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}
check() {
    local line=$1 expected=$2 got
    got=$(offers "$line")
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '$line<Tab>' offers '$got', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
}

#     typed                                  offered
check 'vq824t-btr --fo'                      '--format'
check 'vq824t-btr --format '                 'c csv json table text'
check 'vq824t-btr --format c'                'c csv'
check 'vq824t-btr --format=j'                'json'
check 'vq824t-btr --batch --for'             '--format'
check 'vq824t-btr --prop-delay '             ''
check 'vq824t-btr --cl'                      '--clock-range --clocks'
check 'vq824t-btr --v'                       '--version'
check 'vq824t-btr --as-typed --for'           '--format'
check 'vq824t-btr 16 '                       ''
check 'vq824t-btr 16 5'                      ''
check 'vq824t-btr --host sj'                 'sja1000@'
check 'vq824t-btr --host sja1000@8,mc'       'sja1000@8,mcp251x@ sja1000@8,mcp251xfd@'
check 'vq824t-btr --host m_'                 'm_can-3.0@ m_can-3.1@'
check 'vq824t-btr --host kvaser_usb_l'       'kvaser_usb_leaf@'
check 'vq824t-btr --host gs'                 'gs_usb-candlelight-fd@ gs_usb-candlelight@'
check 'vq824t-btr --host vq'                 ''
check 'vq824t-btr --host VQ'                 ''
check 'vq824t-btr --show '                   'ip networkd pcan-basic python-can registers'
check 'vq824t-btr --show ip,p'               'ip,pcan-basic ip,python-can'
check 'vq824t-btr --show=ne'                 'networkd'

# File names after an option that takes a file, and for --batch's file apart from it.
mkdir -p "$scratch/files/nodes"
touch "$scratch/files/bus.toml" "$scratch/files/pairs.txt" "$scratch/files/nodes/can0.json"
cd "$scratch/files"
check 'vq824t-btr --bus '                    'bus.toml nodes pairs.txt'
check 'vq824t-btr --bus=b'                   'bus.toml'
check 'vq824t-btr --bus nodes/'              'nodes/can0.json'
check 'vq824t-btr --format json --bus p'     'pairs.txt'
check 'vq824t-btr --batch '                  'bus.toml nodes pairs.txt'
check 'vq824t-btr --batch p'                 'pairs.txt'
check 'vq824t-btr --batch=p'                 'pairs.txt'
check 'vq824t-btr --batch --format csv p'    'pairs.txt'
check 'vq824t-btr --batch --format csv '     'bus.toml nodes pairs.txt'
check 'vq824t-btr --format csv p'            ''
check 'vq824t-btr --host-json '              'bus.toml nodes pairs.txt'
check 'vq824t-btr --host-json nodes/c'       'nodes/can0.json'
check 'vq824t-btr --host-json bus.toml,nodes/' 'bus.toml,nodes/can0.json'
cd - >/dev/null

# After "--": each long option once, among them those that a user reaches for first.
all=$(offers 'vq824t-btr --')
duplicates=$(tr ' ' '\n' <<<"$all" | uniq -d | paste -sd ' ')
[[ $all =~ ^(--[[:alnum:]-]+( |$))+$ && -z $duplicates ]] || {
    echo "FAIL: 'vq824t-btr --<Tab>' offers '$all'" >&2
    failures=$((failures + 1))
}
for option in --batch --decode --format --help --version; do
    [[ " $all " == *" $option "* ]] || {
        echo "FAIL: 'vq824t-btr --<Tab>' lacks $option" >&2
        failures=$((failures + 1))
    }
done

# A set of names that the program's help lists is completed as the formats are, and the names
# of its controller table as the table writes them.
mkdir "$scratch/bin"
cat >"$scratch/bin/vq824t-btr" <<'EOF'
#!/bin/sh
if [ "$1" = --controllers ]; then
    printf '%s\n' name,kernel_name SJA1000,sja1000 mcp251x,mcp251x Vq824t,Vq824t
    exit
fi
printf '%s\n' 'Options:' \
    '  -h,--help                   Print this help message and exit' \
    '  --controller TEXT:{vq824t,sja1000,mcp2515}' \
    '                              the CAN controller'
EOF
chmod +x "$scratch/bin/vq824t-btr"
PATH=$scratch/bin:$PATH check 'vq824t-btr --controller s' 'sja1000'
PATH=$scratch/bin:$PATH check 'vq824t-btr --host '        'SJA1000@ mcp251x@'
PATH=$scratch/bin:$PATH check 'vq824t-btr --host S'       'SJA1000@'

((failures == 0)) || exit 1
echo "PASS"
