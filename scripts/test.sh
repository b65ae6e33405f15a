#!/usr/bin/env bash
# Installs what testing needs, builds everything with the tests into build/, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Ninja for a new build folder: it finds a current build in a fraction of a second.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
bash scripts/setup.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
