#!/usr/bin/env bash
# The window program as a process: it starts on the simulated network, a second start hands over
# to it and ends, and SIGINT ends it through its shutdown. Run under Xvfb (ctest under xvfb-run).
set -euo pipefail
program=${1:?the orv4 program}
work=$(mktemp -d)
trap '[ -n "${first:-}" ] && kill -9 "$first" 2>/dev/null; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
log="$XDG_STATE_HOME/Korvan/orv4.log"

wait_for() { # text, seconds
    for _ in $(seq 1 $(( $2 * 10 ))); do
        grep -qF "$1" "$log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "not in the log within $2 s: $1"; cat "$log" 2>/dev/null || true; exit 1
}

# The first instance is up when its splash has gone: its start is over and its message loop runs
# (the splash closes from there), and it listened for a second start before its log was opened.
splash_gone="Window closed: ORV4 - Starting"
"$program" --sim > "$work/first.out" 2>&1 &
first=$!
wait_for "$splash_gone" 30
[ -S "$XDG_RUNTIME_DIR/orv4.sock" ] || { echo "the first instance does not listen"; exit 1; }

timeout 20 "$program" --sim > "$work/second.out" 2>&1 || { echo "second start did not end"; exit 1; }
wait_for "Command ID: 21 triggered" 10
wait_for "Resuming UI" 10
[ "$(grep -c 'ORV4 starting...' "$log")" -eq 1 ] || { echo "the second start opened the log"; exit 1; }

kill -INT "$first"
for _ in $(seq 1 200); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$first" 2>/dev/null; then echo "SIGINT did not end the program"; exit 1; fi
wait "$first" || true
first=
wait_for "shutdown at: " 1

# Start-up lines in their order, the file the settings are read from and written to named, "created"
# stored on the first start.
lines=$(grep -nE 'ORV4 starting\.\.\.|Using ORV version: 4\.2\.2|Using config file: /' "$log" | cut -d: -f1)
[ "$(echo "$lines" | wc -l)" -eq 3 ] && echo "$lines" | sort -n -c ||
    { echo "start-up lines missing or out of order"; cat "$log"; exit 1; }
cfg="$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
tr -d '\r' < "$log" | grep -q -x -F "Using config file: $cfg" ||
    { echo "the config file named is not $cfg"; grep "config file" "$log"; exit 1; }
grep -q 'name="created"' "$cfg" || { echo "no \"created\" in $cfg"; cat "$cfg"; exit 1; }
grep -q 'name="Window_Width"' "$cfg" || { echo "window geometry not stored"; exit 1; }

# Under --sim the optimiser stand-ins were deployed into the calibration folder, as programs.
for tool in roomopt.exe lowopt.exe; do
    [ -x "$HOME/Documents/Korvan/ORV4/DSP/$tool" ] || { echo "$tool not deployed under --sim"; exit 1; }
done

# A start after that run, in the same runtime folder, listens again: the start after it hands over.
"$program" --sim > "$work/third.out" 2>&1 &
first=$!
for _ in $(seq 1 300); do [ "$(grep -cF "$splash_gone" "$log")" -eq 2 ] && break; sleep 0.1; done
[ "$(grep -cF "$splash_gone" "$log")" -eq 2 ] || { echo "the restarted program did not come up"; cat "$log"; exit 1; }
timeout 20 "$program" --sim > "$work/fourth.out" 2>&1 || { echo "the start after a restart did not end"; exit 1; }
for _ in $(seq 1 100); do [ "$(grep -c 'Resuming UI' "$log")" -eq 2 ] && break; sleep 0.1; done
[ "$(grep -c 'Resuming UI' "$log")" -eq 2 ] || { echo "the restarted program was not brought forward"; cat "$log"; exit 1; }
kill -INT "$first"
for _ in $(seq 1 200); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
wait "$first" || true
first=
echo "single instance, hand-over, SIGINT shutdown, restart in the same folder and the stand-in tools: ok"
