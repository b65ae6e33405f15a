#!/usr/bin/env bash
# The random GUI test at length: 20,000 events by default, then its report (events, crashes,
# slowest ping, resident memory at start and end). Give a seed to replay an earlier run.
#   bash scripts/monkey.sh [EVENTS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
bash scripts/setup.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build --parallel "$(nproc)" --target vq824t-bit-timing window_probe >/dev/null
seed=()
if [[ -n ${2:-} ]]; then
    seed=(--seed "$2")
fi
exec /usr/bin/python3 tests/e2e/monkey.py --events "${1:-20000}" "${seed[@]}" \
    build/bin/vq824t-bit-timing build/bin/window_probe
