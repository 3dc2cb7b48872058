#!/usr/bin/env bash
# Configures and builds the program, the tests and the benchmarks in build/.
# Extra arguments go to cmake's configure step (scripts/test.sh adds -DORV_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" > /dev/null
cmake --build build -j "$(nproc)"
