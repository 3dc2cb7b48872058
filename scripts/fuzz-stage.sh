#!/usr/bin/env bash
# The gate's fuzz stage (scripts/test.sh runs it after building the targets): every fuzz target of the
# build over its seed corpus and then a fixed number of inputs made from it with a fixed seed, so that a
# commit passes or fails the same way on every machine and every run.
#   scripts/fuzz-stage.sh [build folder (build-asan)] [targets in parallel (the cores)]
# Each target runs in a folder of its own, <build>/fuzz-state/<name>/, emptied before the run: its copy
# of the corpus (corpus/), what the target itself writes (files/, ORV_FUZZ_STATE_FOLDER), and the log
# (log). Nothing goes to the system's temporary folder and nothing in a path is random, so that the
# final line of a target (the coverage it reached) is the same on every run of one commit in one
# checkout (the paths lie on the stack: a checkout elsewhere may end on other lines, passing or failing
# the same way).
# -reload=0: libFuzzer does not look at the corpus folder again on a timer, which made its choices
# depend on the time. A failing input is kept in <build>/fuzz-artifacts/<name>/ (never in the tree).
# scripts/fuzz.sh runs the longer campaign that finds new inputs.
# Every thread's coverage counts for the input that runs, so no other thread runs while one does:
# the supervision target shuts the pages' job runner and the cloud's worker down before they take a
# job, and runs the cloud's start-up check itself (see its header).
# -use_cmp=0 for the readers listed in fuzz_options_of: with libFuzzer's table of compared values
# (mutations that put values the code compared into the input) those ended on different lines now
# and then on a loaded machine: of 8 runs at once with the same runs and seed, up to 3 (hex_loader),
# 4 (powermate_reports) or 2 (cloud_words) ended on another line than the rest. What in the runtime
# makes the table differ between runs is not known. Without the table each ended on one line in 24
# runs of 24 and more under a load of 30 on 8 cores; cloud_words then makes more inputs, to reach the
# coverage it reached with the table.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
in_parallel=${2:-$(nproc)}
[[ "$in_parallel" =~ ^[0-9]+$ && "$in_parallel" -gt 0 ]] || { echo "usage: $0 [build folder] [targets in parallel]" >&2; exit 2; }

fuzz_seed=1
fuzz_runs=2000
# Where one input is a whole run of the controller (hundreds of cycles), fewer make the same time.
declare -A fuzz_runs_of=([supervision]=150 [cloud_words]=3000)
# The readers whose lines varied with the table of compared values (see above).
declare -A fuzz_options_of=([cloud_words]=-use_cmp=0 [hex_loader]=-use_cmp=0 [powermate_reports]=-use_cmp=0)
# A container whose seccomp rules refuse the fixed layout runs the targets as they are (the lines
# may then differ from run to run), and says so.
fixed_layout=(setarch "$(uname -m)" -R)
if ! "${fixed_layout[@]}" true 2> /dev/null; then
    echo "fuzz stage: the address layout cannot be fixed here (setarch -R refused); lines may differ between runs"
    fixed_layout=()
fi
artifacts=$build/fuzz-artifacts
rm -rf "$artifacts"
mkdir -p "$artifacts"

fuzz_one() {
    local target=$1 name=${1##*/fuzz_}
    local run=$PWD/$build/fuzz-state/$name
    rm -rf "$run"
    mkdir -p "$run/corpus" "$run/files" "$artifacts/$name"
    if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$run/corpus/"; fi
    local seeds runs=${fuzz_runs_of[$name]:-$fuzz_runs} reached options=()
    [ -z "${fuzz_options_of[$name]:-}" ] || read -ra options <<< "${fuzz_options_of[$name]}"
    seeds=$(find "$run/corpus" -type f | wc -l)
    mkdir -p "$run/home/.tmp"
    # The same addresses on every run (setarch -R): libFuzzer keeps the values the code compares and
    # puts them into new inputs, and where those are addresses (a loop's end pointer) a different
    # layout made different inputs. The same environment on every run: it lies on the stack too, and
    # HOME (with JUCE's temporary folder ~/.tmp) is the run folder's, so that nothing the code under
    # test writes there leaves the run folder.
    if env -i PATH="$PATH" HOME="$run/home" TMPDIR="$run/home/.tmp" ORV_FUZZ_STATE_FOLDER="$run/files" \
        ${ASAN_OPTIONS+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
        "${fixed_layout[@]}" "$target" "$run/corpus" -seed="$fuzz_seed" -runs=$((seeds + runs)) -reload=0 \
        -timeout=60 -artifact_prefix="$artifacts/$name/" -print_final_stats=0 "${options[@]}" > "$run/log" 2>&1; then
        # What the run reached (coverage, features, corpus), the same on every run of one commit.
        reached=$(grep -o 'DONE *cov: [0-9]* ft: [0-9]* corp: [0-9]*/[0-9]*[A-Za-z]*' "$run/log" | tail -1 |
            sed 's/DONE *//')
        echo "fuzz_$name: $seeds seeds and $runs inputs made from them, no failure ($reached)"
    else
        cat "$run/log"
        echo "fuzz_$name" >> "$artifacts/failed"
    fi
}

for f in "$build"/fuzz_*; do
    [ -x "$f" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$in_parallel" ]; do wait -n || true; done
    fuzz_one "$f" &
done
wait
if [ -s "$artifacts/failed" ]; then
    echo "failed: $(tr '\n' ' ' < "$artifacts/failed")"
    find "$artifacts" -type f ! -name failed
    exit 1
fi
