#!/usr/bin/env bash
# What the program costs while nobody uses it: "orv4 --sim" on the default scenario (one device of
# every class), on an Xvfb display of its own, idle on the main control view of a setup that holds
# the scenario's devices laid out. Once the log reports the main view and every device on the bus,
# and a few seconds more have let the start-up's one-shot work pass, each thread's CPU time and
# context switches are read from /proc/<pid>/task/*/ at the start and the end of the measured
# time. A context switch is a wake-up: the thread slept (voluntary) or was put aside (involuntary)
# and ran again.
# CPU time is the scheduler's own sum of a thread's run time (schedstat, in ns) where the kernel
# keeps it, else user + system time from stat (in clock ticks).
# Writes JSON: each thread (the message thread, and the others by name) and all of them, the CPU
# in % of one core and the wake-ups a second (of them, those put aside by the scheduler: a loaded
# machine adds these), against the goal of under 1 % and under 50 wake-ups a second in all beyond
# the polling the program is asked for, which "polling" names.
#   usage: bench/idle.sh <orv4> [seconds (10)] [settle seconds (5)] > idle.json
set -euo pipefail
program=${1:?the orv4 program}
seconds=${2:-10}
settle_s=${3:-5}
root="$(cd "$(dirname "$0")/.." && pwd)"
scenario="$root/sim/data/scenarios/all-models.json"
setup_fixture="$root/tests/data/setup/all-models-placed.tyr"
timeout_s=60

command -v Xvfb > /dev/null || { echo "idle.sh: Xvfb is not installed" >&2; exit 1; }

# shellcheck source=bench/display.sh
source "$(dirname "$0")/display.sh" idle.sh

# A home of its own, with the laid-out setup as the last used one (a fresh home would open the
# layout wizard instead of the main view).
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Korvan" "$HOME/Documents/Korvan/ORV4/Setup Files"
chmod 700 "$XDG_RUNTIME_DIR"
setup="$HOME/Documents/Korvan/ORV4/Setup Files/Idle.tyr"
cp "$setup_fixture" "$setup"
printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="lastUsedSetup" val="%s"/>\n</PROPERTIES>\n' \
    "$setup" > "$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
applog="$XDG_STATE_HOME/Korvan/orv4.log"

"$program" --sim "$scenario" > "$work/program.out" 2>&1 &
pid=$!

# Waits for a line of the program's log holding $1.
wait_log() {
    for _ in $(seq $((timeout_s * 10))); do
        grep -qF -- "$1" "$applog" 2> /dev/null && return 0
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    echo "idle.sh: no \"$1\" in the program's log" >&2
    cat "$applog" "$work/program.out" >&2 2> /dev/null || true
    exit 1
}

wait_log "Showing the page MonitorController"
for id in $(python3 -c 'import json, sys; print(" ".join("0x%06X" % int(str(d["uniqueId"]), 0) for d in json.load(open(sys.argv[1]))["devices"]))' "$scenario"); do
    wait_log "KNet node $id addressed as "
done
sleep "$settle_s"

# The time (in microseconds), then every thread's tid, CPU time in ns, context switches (all, and
# the involuntary ones) and name, read by the shell's builtins alone so that the threads are seen at
# nearly the same moment, also on a loaded machine.
sample() {
    local task name cpu rest key value switches involuntary ticks
    ticks=$(getconf CLK_TCK)
    echo "${EPOCHREALTIME/./}"
    for task in /proc/"$pid"/task/*; do
        {
            read -r name < "$task/comm" &&
                if [ -r "$task/schedstat" ]; then
                    read -r cpu rest < "$task/schedstat"
                else
                    read -r rest < "$task/stat" && read -r -a rest <<< "${rest##*) }" &&
                        cpu=$(((rest[11] + rest[12]) * 1000000000 / ticks))
                fi &&
                switches=0 involuntary=0 &&
                while read -r key value; do
                    case $key in
                        voluntary_ctxt_switches:) switches=$((switches + value)) ;;
                        nonvoluntary_ctxt_switches:) switches=$((switches + value)) involuntary=$value ;;
                    esac
                done < "$task/status" &&
                echo "${task##*/} $cpu $switches $involuntary ${name// /_}"
        } 2> /dev/null || true # a thread that ended meanwhile
    done
}

sample > "$work/before"
sleep "$seconds"
sample > "$work/after"
kill -0 "$pid" 2> /dev/null || { echo "idle.sh: the program ended while measured" >&2; exit 1; }

kill -INT "$pid" 2> /dev/null || true
for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -9 "$pid" 2> /dev/null || true
wait "$pid" 2> /dev/null || true
measured=$pid
pid=""

# A thread that started while measured counts from zero; one that ended is not seen. The program's
# main thread is its message thread; threads of no name of their own carry the name of the thread
# that started them.
python3 - "$work/before" "$work/after" "$measured" << 'PY'
import sys

def read(path):
    lines = open(path).read().splitlines()
    threads = {}
    for line in lines[1:]:
        tid, cpu, switches, involuntary, name = line.split(maxsplit=4)
        threads[tid] = (int(cpu), int(switches), int(involuntary), name.replace("_", " "))
    return int(lines[0]), threads

(start_us, before), (end_us, after) = read(sys.argv[1]), read(sys.argv[2])
elapsed_ns, pid = (end_us - start_us) * 1000, sys.argv[3]
seconds = elapsed_ns / 1e9
rows = []
for tid, (cpu, switches, involuntary, name) in after.items():
    cpu0, switches0, involuntary0, _ = before.get(tid, (0, 0, 0, name))
    rows.append({"tid": int(tid), "name": "message thread" if tid == pid else name,
                 "cpu": 100 * (cpu - cpu0) / elapsed_ns, "wakeups": (switches - switches0) / seconds,
                 "involuntary": (involuntary - involuntary0) / seconds})
rows.sort(key=lambda r: (-r["wakeups"], -r["cpu"], r["tid"]))

def figures(cpu, wakeups, involuntary):
    return '"cpu_percent": %.3f, "wakeups_per_second": %.1f, "involuntary_per_second": %.1f' % (cpu, wakeups, involuntary)

print('{\n  "benchmark": "idle on the main view",\n  "scenario": "all-models.json",')
print('  "seconds": %.2f,\n  "threads": [' % seconds)
print(",\n".join('    {"tid": %d, "name": "%s", %s}' % (r["tid"], r["name"], figures(r["cpu"], r["wakeups"], r["involuntary"]))
                 for r in rows))
print("  ],")
print("  %s," % figures(*(sum(r[key] for r in rows) for key in ("cpu", "wakeups", "involuntary"))).replace(", ", ",\n  "))
print('  "goal_cpu_percent": 1,\n  "goal_wakeups_per_second": 50,')
print('  "polling": "the controller thread\'s 100 ms cycle with its exchanges (the adapter\'s ping and events, every fifth'
      ' cycle discovery and each device\'s status), the main view\'s 500 ms refresh, the tooltip window\'s 123 ms look at'
      ' the mouse; each JUCE timer wakes the timer thread and the message thread"\n}')
PY
