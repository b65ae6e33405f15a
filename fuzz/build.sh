#!/usr/bin/env bash
# Configures and builds the fuzz targets with clang into build-fuzz/ (programs in bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
# The static link of the command line cannot carry AddressSanitizer's run-time.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_FUZZ=ON \
    -DVQ_STATIC_CLI=OFF >/dev/null
cmake --build build-fuzz --target fuzz_targets --parallel "$(nproc)"
