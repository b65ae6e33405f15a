#!/usr/bin/env bash
# Installs what testing needs, builds everything with the tests into build/, and runs every test;
# then the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/),
# and each fuzz target for a few seconds (build-fuzz/).
set -euo pipefail
cd "$(dirname "$0")/.."
# Ninja for a new build folder: it finds a current build in a fraction of a second.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
bash scripts/setup.sh test
# The packaging test needs the command line linked dynamically, also in a folder configured
# when the static link was the default.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVQ_STATIC_CLI=OFF >/dev/null
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# The static link of the command line cannot carry AddressSanitizer's run-time.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_SANITIZE=ON -DVQ_STATIC_CLI=OFF \
    -DVQ_BENCHMARKS=OFF >/dev/null
cmake --build build-asan --parallel "$(nproc)"
source tests/sanitizer_options.sh
ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"

bash fuzz/build.sh
ctest --test-dir build-fuzz --output-on-failure
