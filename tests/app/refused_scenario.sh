#!/usr/bin/env bash
# A scenario that the simulator refuses ends `orv4 --sim` at once with the reason on stderr and
# exit status 2, before any window, log or settings: a file that is not there, one that is no
# scenario, one with more devices than the bus has addresses, and paths that are no regular file (a
# link to a device read without end, a FIFO no one writes to).
set -euo pipefail
program=${1:?the orv4 program}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

{
    printf '{ "devices": ['
    seq 1 150000 | sed 's/.*/{"model":"Q201A","uniqueId":&}/' | paste -sd,
    printf '] }\n'
} > "$work/too-many.json"
echo '{ "devices": [ { "model": "Q201A" } ] }' > "$work/no-id.json"
ln -s /dev/zero "$work/zero.json"
mkfifo "$work/fifo.json"

check() { # scenario, words the reason must hold
    local status=0
    timeout 60 "$program" --sim "$1" > "$work/out" 2> "$work/err" || status=$?
    [ "$status" -eq 2 ] || { echo "$1: exit status $status, not 2"; cat "$work/err"; exit 1; }
    grep -qF "is refused: " "$work/err" && grep -qF "$2" "$work/err" ||
        { echo "$1: the reason is not on stderr:"; cat "$work/err"; exit 1; }
}

check "$work/missing.json" "not found"
check "$work/no-id.json" "uniqueId"
check "$work/too-many.json" "at most 123"
check "$work/zero.json" "is not a regular file"
check "$work/fifo.json" "is not a regular file"
[ ! -e "$XDG_STATE_HOME/Korvan/orv4.log" ] || { echo "a refused scenario started the program"; exit 1; }
echo "refused scenarios: exit status 2 with the reason: ok"
