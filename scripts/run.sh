#!/usr/bin/env bash
# Installs what building and running need, builds both programs and what installing them needs
# into build/ (only what is out of date) and starts the window program.
set -euo pipefail
cd "$(dirname "$0")/.."
# Ninja for a new build folder: it finds a current build in a fraction of a second.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
bash scripts/setup.sh run
# Configured once; later runs keep the folder's settings (a test build included), and the build
# tool re-runs the configuration by itself when a CMakeLists.txt has changed.
if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build build --target vq_installable --parallel "$(nproc)"
exec build/bin/vq824t-bit-timing
