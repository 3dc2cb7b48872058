#!/usr/bin/env bash
# Start to first window of the whole program against a bare JUCE window, side by side on an Xvfb
# display of its own, and the resident memory of each with the simulated network up. The program
# runs as a user starts it, "orv4 --sim" on a scenario (default: the full network of 123 devices),
# the yardstick is orv4_bare_window (bench/bare_window/). Each gets one unmeasured start first (the
# first start of a fresh home deploys its folders), then the two are started in order, several
# times. A start is timed from the launch to the moment its window is shown (mapped: found by
# xdotool as a visible window with its title), polled every 10 ms. The resident memory is read
# from /proc after a few seconds more, when the program's supervision has found the network.
# Writes JSON: the times of every run in ms, their medians and ratio against the goal of 1.5, the
# resident memory in kB and its ratio against the goal of 3.
#   usage: bench/startup.sh <orv4> <orv4_bare_window> [runs (5)] [scenario] > startup.json
set -euo pipefail
program=${1:?the orv4 program}
bare=${2:?the bare window program}
runs=${3:-5}
scenario=${4:-"$(cd "$(dirname "$0")/.." && pwd)/sim/data/scenarios/full-network.json"}
settle_s=3
timeout_ms=60000

for tool in xdotool Xvfb; do
    command -v "$tool" > /dev/null || { echo "startup.sh: $tool is not installed" >&2; exit 1; }
done

# shellcheck source=bench/display.sh
source "$(dirname "$0")/display.sh" startup.sh

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Starts one of the two in its own home, waits for its window; prints "<ms> <resident kB>".
start_one() { # name, window title (regular expression), command...
    local name=$1 title=$2
    shift 2
    local home="$work/$name"
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    local start end
    start=$(now_ms)
    HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" \
        "$@" > "$work/$name.out" 2>&1 &
    pid=$!

    until xdotool search --onlyvisible --name "$title" > /dev/null 2>&1; do
        if ! kill -0 "$pid" 2> /dev/null || [ $(($(now_ms) - start)) -gt "$timeout_ms" ]; then
            echo "startup.sh: $name showed no window" >&2
            cat "$work/$name.out" >&2
            exit 1
        fi
        sleep 0.01
    done
    end=$(now_ms)

    sleep "$settle_s"
    local resident
    resident=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    kill -INT "$pid" 2> /dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    pid=""
    echo "$((end - start)) $resident"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }'; }
list() { local IFS=,; echo "$*"; }

start_program() { start_one program '^ORV4  ' "$program" --sim "$scenario"; }
start_bare() { start_one bare '^Bare JUCE window$' "$bare"; }

start_program > /dev/null
start_bare > /dev/null

program_ms=() bare_ms=() program_kb=() bare_kb=()
for _ in $(seq "$runs"); do
    read -r ms kb < <(start_program)
    program_ms+=("$ms") program_kb+=("$kb")
    read -r ms kb < <(start_bare)
    bare_ms+=("$ms") bare_kb+=("$kb")
done

pm=$(median "${program_ms[@]}") bm=$(median "${bare_ms[@]}")
pk=$(median "${program_kb[@]}") bk=$(median "${bare_kb[@]}")
cat << JSON
{
  "benchmark": "start to first window",
  "scenario": "$(basename "$scenario")",
  "runs": $runs,
  "program_ms": [$(list "${program_ms[@]}")],
  "bare_window_ms": [$(list "${bare_ms[@]}")],
  "program_median_ms": $pm,
  "bare_window_median_ms": $bm,
  "ratio": $(ratio "$pm" "$bm"),
  "goal_ratio": 1.5,
  "program_resident_kb": $pk,
  "bare_window_resident_kb": $bk,
  "resident_ratio": $(ratio "$pk" "$bk"),
  "goal_resident_ratio": 3
}
JSON
