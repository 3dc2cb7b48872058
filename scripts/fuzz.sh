#!/usr/bin/env bash
# A fuzzing campaign: every fuzz target for the given minutes (3 by default), several in parallel, each
# on a copy of its seed corpus, so that fuzz/corpus is never changed by a run.
#   scripts/fuzz.sh [minutes] [targets in parallel]
# In parallel: half the cores by default (FUZZ_JOBS or the second argument says otherwise). Builds the
# targets in build-asan as scripts/test.sh does (the same configuration, so that the two share the
# build). Everything a run keeps goes into build-asan/fuzz-campaign/<name>/: the grown corpus, the
# log, what the target writes (files/), and each failing input (crash-*, leak-*, timeout-*, oom-*).
# The end names every failing input, and the exit status is 1 when there was one. A failing input becomes a seed of its target's corpus
# (fuzz/corpus/<name>/) with the fix that makes it pass, so that scripts/test.sh keeps it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=${1:-3}
in_parallel=${2:-${FUZZ_JOBS:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}}
[[ "$minutes" =~ ^[0-9]+$ && "$minutes" -gt 0 ]] || { echo "usage: $0 [minutes] [targets in parallel]" >&2; exit 2; }
[[ "$in_parallel" =~ ^[0-9]+$ && "$in_parallel" -gt 0 ]] || { echo "usage: $0 [minutes] [targets in parallel]" >&2; exit 2; }

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
    -DORV_WERROR=ON -DORV_SANITIZE=ON -DORV_BUILD_FUZZ=ON -DORV_BUILD_BENCH=OFF > /dev/null
cmake --build build-asan -j "$(nproc)" --target fuzzers

campaign=build-asan/fuzz-campaign
rm -rf "$campaign"
mkdir -p "$campaign"

run_one() {
    local target=$1 name=${1##*/fuzz_}
    local out="$campaign/$name"
    mkdir -p "$out/corpus" "$out/found" "$out/files"
    if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$out/corpus/"; fi
    # -timeout: an input that runs for a minute hangs. The run goes on after a failing input
    # (-fork with -ignore_crashes), so that one find does not end the target's minutes.
    ORV_FUZZ_STATE_FOLDER="$PWD/$out/files" "$target" "$out/corpus" -fork=1 -ignore_crashes=1 \
        -ignore_timeouts=1 -ignore_ooms=1 -max_total_time=$((minutes * 60)) -timeout=60 -artifact_prefix="$out/found/" \
        -print_final_stats=1 > "$out/log" 2>&1 || true
    echo "fuzz_$name: $(find "$out/found" -type f ! -name 'slow-unit-*' | wc -l) failing inputs, $(find "$out/corpus" -type f | wc -l) inputs in the corpus"
}

started=$(date +%s)
targets=(build-asan/fuzz_*)
for f in "${targets[@]}"; do
    [ -x "$f" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$in_parallel" ]; do wait -n || true; done
    run_one "$f" &
done
wait

found=$(find "$campaign" -path '*/found/*' -type f ! -name 'slow-unit-*' | sort)
# An input that took libFuzzer's 10 s for one run is kept as slow-unit-*: on a busy machine that can
# be the load, so it is named for a look (run it alone) but fails nothing.
slow=$(find "$campaign" -path '*/found/*' -type f -name 'slow-unit-*' | sort)
elapsed=$(($(date +%s) - started))
echo "== ${#targets[@]} targets, $minutes min each, $in_parallel in parallel, $((elapsed / 60))m $((elapsed % 60))s in all"

if [ -n "$slow" ]; then
    echo "== slow inputs (each took over 10 s once; run it alone to see whether it is slow by itself):"
    echo "$slow"
fi

if [ -n "$found" ]; then
    echo "== failing inputs (reproduce with build-asan/fuzz_<name> <file>; the log beside found/ has the report):"
    echo "$found"
    exit 1
fi

echo "== no failing input"
