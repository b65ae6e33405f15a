#!/usr/bin/env bash
# Runs one of the README's two commands as on a fresh Debian 12 machine: in a new minbase root
# file system made with mmdebstrap from this machine's own package sources, holding nothing but
# what the project's scripts install, with a fresh clone of this checkout's HEAD. Needs root,
# mmdebstrap and the package sources; takes several minutes, so it is not part of the tests.
#   fresh-machine.sh [test|run] [RUNS] [ROOT]
# test (the default) runs scripts/test.sh RUNS times in a row (default 1) with CI=true and no
# standard input, as CI does, and prints each run's time; run starts scripts/run.sh once without
# a display, which must build both programs and say that it has no display. ROOT (default: a new
# temporary folder) is removed afterwards unless it was given.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-test}
runs=${2:-1}
root=${3:-}
[[ $what == test || $what == run ]] || { echo "usage: fresh-machine.sh [test|run] [RUNS] [ROOT]" >&2; exit 2; }
((EUID == 0)) || { echo "fresh-machine.sh: needs root (for the chroot and its mounts)" >&2; exit 2; }
command -v mmdebstrap >/dev/null || { echo "fresh-machine.sh: needs mmdebstrap (apt-get install mmdebstrap)" >&2; exit 2; }

keep_root=1
if [[ -z $root ]]; then
    root=$(mktemp -d /tmp/vq824t-fresh.XXXXXX)
    keep_root=
fi
mounts=()
cleanup() {
    local index
    for ((index = ${#mounts[@]} - 1; index >= 0; index--)); do
        umount -l "${mounts[index]}" 2>/dev/null || true
    done
    [[ -n $keep_root ]] || rm -rf --one-file-system "$root"
}
trap cleanup EXIT

if [[ ! -x $root/bin/bash ]]; then
    # The machine's own sources (deb822 or one-line), so that the chroot reaches what it does.
    sources=()
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] && sources+=("$file")
    done
    mmdebstrap --variant=minbase --include=ca-certificates,git bookworm "$root" "${sources[@]}"
fi

for mount in proc dev dev/pts sys; do
    mkdir -p "$root/$mount"
    mount --bind "/$mount" "$root/$mount"
    mounts+=("$root/$mount")
done
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

rm -rf "$root/project"
git clone --quiet --no-hardlinks "$PWD" "$root/project"

in_root() {
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 CI=true \
        chroot "$root" bash -c "cd /project && $1" </dev/null
}

if [[ $what == run ]]; then
    start=$SECONDS
    in_root 'bash scripts/run.sh; echo "run.sh ended with status $?"'
    echo "fresh machine: run.sh took $((SECONDS - start)) s"
    exit
fi
for ((run = 1; run <= runs; run++)); do
    start=$SECONDS
    if ! in_root 'bash scripts/test.sh' >"$root/test-run-$run.log" 2>&1; then
        tail -n 60 "$root/test-run-$run.log"
        echo "fresh machine: test run $run of $runs FAILED after $((SECONDS - start)) s (log: $root/test-run-$run.log)"
        keep_root=1
        exit 1
    fi
    grep -E 'tests passed' "$root/test-run-$run.log" || true
    echo "fresh machine: test run $run of $runs passed in $((SECONDS - start)) s"
done
