#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   0. a check that the core includes no GUI header, and that the tree is clang-formatted,
#   1. the unit tests and the window runs (GCC build with optimisation and without debug code, as
#      the program ships, warnings as errors, under Xvfb),
#   2. the screenshots of the windows (build/screenshots, under Xvfb), those of Japanese, Chinese
#      and Korean again in the fonts used where Noto Sans CJK is missing (build/screenshots-fallback,
#      skipped where those cannot be hidden), and a short run of every benchmark and of
#      bench/startup.sh and bench/idle.sh, so they keep working,
#   3. the unit tests and the program's start and shutdown again under AddressSanitizer and UBSan
#      (clang build with optimisation, clang's warnings as errors),
#   4. every fuzz target over its seed corpus and a fixed number of inputs made from it with a fixed
#      seed (as many in parallel as there are cores; scripts/fuzz.sh is the longer campaign),
#   5. the unit tests under ThreadSanitizer in a clang debug build (-O1): the debug-only code
#      compiled with clang's warnings as errors, and the debug checks on while the tests run;
#      then two window runs against that build of the program: the calibration road, whose
#      measurement, phase and woofer-system jobs run beside the message and controller threads,
#      and a minute of the main view in use (mute, dim, solo, group keys, the acoustic editor)
#      while devices come and go, where the views' commands meet supervision.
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

stage "screenshots of the windows in both themes (build/screenshots, build/screenshots-fallback)"
xvfb-run -a build/orv4_screenshots build/screenshots
# Japanese, Chinese and Korean in IPAPGothic, Droid Sans Fallback and NanumGothic, Noto CJK hidden.
scripts/screenshots-fallback.sh build/screenshots-fallback

stage "benchmarks (smoke run)"
for b in build/bench_*; do
    [ -x "$b" ] || continue
    xvfb-run -a "$b" --benchmark_min_time=0.01 --benchmark_format=json > /dev/null
done
# The start of the program against a bare window, one run each (on a display of its own).
bench/startup.sh build/orv4 build/orv4_bare_window 1 > build/startup.json
grep -E '"(ratio|resident_ratio)"' build/startup.json
# The program idle on its main view, briefly (on a display of its own).
bench/idle.sh build/orv4 2 1 > build/idle.json
grep -E '^  "(cpu_percent|wakeups_per_second)"' build/idle.json

stage "installed into a fresh prefix and packaged, started with the build folder moved away"
scripts/check-install.sh build

stage "sanitizer build"
# Line tables only: a sanitizer's report keeps its files and lines, and the build takes less time.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    -DORV_WERROR=ON -DORV_SANITIZE=ON -DORV_BUILD_FUZZ=ON -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build build-asan -j "$jobs"

stage "unit tests under AddressSanitizer and UBSan"
# The window runs check the program's behaviour, which the plain build above has checked already;
# the program's start and shutdown run here too (app_single_instance).
ASAN_OPTIONS=detect_leaks=1 xvfb-run -a ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '_e2e$'

stage "fuzz targets"
# Each target over a copy of its corpus and then a fixed number of inputs made from it with a fixed
# seed, in a folder of its own in build-asan/fuzz-state/<name>/ emptied first, so that a commit passes
# or fails this stage the same way on every machine and every run (scripts/fuzz-stage.sh says how).
scripts/fuzz-stage.sh build-asan "$jobs"

stage "ThreadSanitizer build (clang, debug)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
    "-DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -O1" \
    -DORV_WERROR=ON -DORV_TSAN=ON -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build build-tsan -j "$jobs" --target orv_tests orv4

stage "unit tests under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R unit_tests

stage "calibration and main view window runs under ThreadSanitizer"
# The unit tests drive each job and command on its own; here the program runs them as a user starts
# them: the calibration road's jobs, and the main view's commands beside supervision while devices
# come and go. Each report (the program's, and its optimiser stand-ins') goes to a file of its own,
# so that a race at shutdown, after a run has seen what it waits for, fails the stage as well.
tsan_reports="$PWD/build-tsan/tsan-reports"
rm -rf "$tsan_reports"
mkdir -p "$tsan_reports"
window_run_status=0
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp log_path=$tsan_reports/report" \
    ctest --test-dir build-tsan --output-on-failure -R '^app_(calibration|main_view_in_use)_e2e$' || window_run_status=$?
if compgen -G "$tsan_reports/report.*" > /dev/null; then
    cat "$tsan_reports"/report.*
    echo "ThreadSanitizer reported during the calibration or main view window run"
    exit 1
fi
[ "$window_run_status" -eq 0 ] || exit "$window_run_status"

end_stage
echo "== all tests passed"
