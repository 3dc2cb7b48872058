#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   0. a check that the core includes no GUI header, and that the tree is clang-formatted,
#   1. the unit tests and the window runs (GCC build with optimisation and without debug code, as
#      the program ships, warnings as errors, under Xvfb),
#   2. the screenshots of the windows (build/screenshots, under Xvfb) and a short run of every
#      benchmark and of bench/startup.sh, so they keep working,
#   3. the unit tests and the program's start and shutdown again under AddressSanitizer and UBSan
#      (clang build with optimisation, clang's warnings as errors),
#   4. every fuzz target over its seed corpus for a few seconds (as many at once as there are cores),
#   5. the unit tests under ThreadSanitizer in a clang debug build (-O1): the debug-only code
#      compiled with clang's warnings as errors, and the debug checks on while the tests run.
# Each configuration builds what its checks need and no check runs twice: a separate Release build
# would repeat the first build's (the same compiler, optimised, without debug code), and a separate
# Debug build the ThreadSanitizer build's.
# The wall time of each stage and of the whole run is printed at the end, also when a stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_start=$(date +%s)
stage_name=""
stage_start=$run_start
stage_times=()

end_stage() {
    if [ -n "$stage_name" ]; then
        stage_times+=("$(printf '%6ds  %s' $(($(date +%s) - stage_start)) "$stage_name")")
    fi
    stage_name=""
}

stage() {
    end_stage
    stage_name=$1
    stage_start=$(date +%s)
    echo "== $1"
}

report_times() {
    local status=$?
    end_stage
    echo "== wall time per stage"
    printf '%s\n' "${stage_times[@]}"
    local total=$(($(date +%s) - run_start))
    printf '== wall time of the whole run: %dm %02ds (%s, %s cores, load %s)\n' $((total / 60)) $((total % 60)) \
        "$([ "$status" -eq 0 ] && echo "passed" || echo "FAILED")" "$jobs" "$(cut -d' ' -f1-3 /proc/loadavg)"
}
trap report_times EXIT

stage "packages"
scripts/deps.sh

stage "core files free of GUI headers, clang-format"
scripts/check-core-includes.sh
git ls-files -- '*.cpp' '*.h' | xargs clang-format-14 --dry-run --Werror

stage "build"
scripts/build.sh -DORV_WERROR=ON

stage "unit tests and window runs"
xvfb-run -a ctest --test-dir build --output-on-failure -j "$jobs"

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

stage "screenshots of the windows in both themes (build/screenshots)"
xvfb-run -a build/orv4_screenshots build/screenshots

stage "benchmarks (smoke run)"
for b in build/bench_*; do
    [ -x "$b" ] || continue
    xvfb-run -a "$b" --benchmark_min_time=0.01 --benchmark_format=json > /dev/null
done
# The start of the program against a bare window, one run each (on a display of its own).
bench/startup.sh build/orv4 build/orv4_bare_window 1 > build/startup.json
grep -E '"(ratio|resident_ratio)"' build/startup.json

stage "installed into a fresh prefix and packaged, started with the build folder moved away"
scripts/check-install.sh build

stage "sanitizer build"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DORV_WERROR=ON -DORV_SANITIZE=ON -DORV_BUILD_FUZZ=ON -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build build-asan -j "$jobs"

stage "unit tests under AddressSanitizer and UBSan"
# The window runs check the program's behaviour, which the plain build above has checked already;
# the program's start and shutdown run here too (app_single_instance).
ASAN_OPTIONS=detect_leaks=1 xvfb-run -a ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '_e2e$'

stage "fuzz targets"
fuzz_failures=$(mktemp)
fuzz_one() {
    local target=$1 name=${1##*/fuzz_} work
    work=$(mktemp -d)
    if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
    if "$target" "$work" -max_total_time=5 -print_final_stats=0 > "$work.log" 2>&1; then
        echo "fuzz_$name: $(grep -c . "$work.log") log lines, no crash"
    else
        cat "$work.log"
        echo "fuzz_$name" >> "$fuzz_failures"
    fi
    rm -rf "$work" "$work.log"
}
for f in build-asan/fuzz_*; do
    [ -x "$f" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$f" &
done
wait
if [ -s "$fuzz_failures" ]; then
    echo "crashed: $(tr '\n' ' ' < "$fuzz_failures")"
    exit 1
fi
rm -f "$fuzz_failures"

stage "ThreadSanitizer build (clang, debug)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
    "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" \
    -DORV_WERROR=ON -DORV_TSAN=ON -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build build-tsan -j "$jobs" --target orv_tests

stage "unit tests under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R unit_tests

end_stage
echo "== all tests passed"
