#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   0. a check that the core includes no GUI header, and that the tree is clang-formatted,
#   1. the unit tests (GCC build, warnings as errors, under Xvfb),
#   2. the libraries in plain Release and Debug builds, warnings as errors,
#   3. the screenshots of the windows (build/screenshots, under Xvfb) and a short run of every
#      benchmark, so they keep working,
#   4. the unit tests again under AddressSanitizer and UBSan (clang build),
#   5. every fuzz target over its seed corpus for a few seconds,
#   6. the unit tests under ThreadSanitizer (clang build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

echo "== core files free of GUI headers"
scripts/check-core-includes.sh

echo "== clang-format"
git ls-files -- '*.cpp' '*.h' | xargs clang-format-14 --dry-run --Werror

echo "== build and unit tests"
scripts/build.sh -DORV_WERROR=ON
xvfb-run -a ctest --test-dir build --output-on-failure -j "$jobs"

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== the libraries in Release and Debug"
for config in Release Debug; do
    cmake -S . -B "build-$config" -G Ninja -DCMAKE_BUILD_TYPE="$config" "${launcher[@]}" -DORV_WERROR=ON \
        -DORV_BUILD_TESTS=OFF -DORV_BUILD_BENCH=OFF > /dev/null
    cmake --build "build-$config" -j "$jobs" --target orv_core orv_sim orv_ui
done

echo "== screenshots of the windows in both themes (build/screenshots)"
xvfb-run -a build/orv4_screenshots build/screenshots

echo "== benchmarks (smoke run)"
for b in build/bench_*; do
    [ -x "$b" ] || continue
    xvfb-run -a "$b" --benchmark_min_time=0.01 --benchmark_format=json > /dev/null
done

echo "== sanitizer build, unit tests and fuzz targets"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DORV_WERROR=ON -DORV_SANITIZE=ON -DORV_BUILD_FUZZ=ON -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 xvfb-run -a ctest --test-dir build-asan --output-on-failure -j "$jobs"

for f in build-asan/fuzz_*; do
    [ -x "$f" ] || continue
    name=${f##*/fuzz_}
    work=$(mktemp -d)
    [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
    "$f" "$work" -max_total_time=5 -print_final_stats=0 > "$work.log" 2>&1 || { cat "$work.log"; exit 1; }
    echo "fuzz_$name: $(grep -c . "$work.log") log lines, no crash"
    rm -rf "$work" "$work.log"
done

echo "== unit tests under ThreadSanitizer"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DORV_WERROR=ON -DORV_TSAN=ON -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build build-tsan -j "$jobs" --target orv_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R unit_tests

echo "== all tests passed"
