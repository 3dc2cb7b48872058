#!/usr/bin/env bash
# A quit right after the start, with a last used setup of 19 devices: the program shows its main
# view at once, while the controller puts the setup it read in place only after its start-up
# pause and the adapter's identification. The adapter of this run is a slow one: it holds its
# identification until the program stops (the scenario's "holdIdentificationMs"), so the start
# stays before the setup is in place for as long as the run needs, on any machine. The quit comes
# once the log says both "Showing the page MonitorController" and that the adapter holds its
# identification: by SIGINT, by SIGTERM and by File > Exit, one start each. Each time the program
# ends through its shutdown (status 0), the setup file still holds every device and group, and the
# next start (with an adapter that answers at once) opens it.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Studio"

# What the file holds of the devices and the groups: the header's counts, each device's serial in
# the file's order, each group's name and its members' serials.
contents() {
    tr -d '\r' < "$setup" | awk '
        /^Devices: / || /^Groups: / { print; next }
        /^Group_Name:/ { print; in_group = 1; next }
        /^Serial:/ { print (in_group ? "member " : "device ") $0 }'
}
users=$(contents)
[ "$(grep -c '^device Serial:' <<< "$users")" -eq 19 ] || fail "the fixture does not hold 19 devices"
[ "$(grep -c '^Group_Name:' <<< "$users")" -ge 1 ] || fail "the fixture holds no group"

# The default scenario with an adapter that holds its identification until the program stops
# (the bound is far beyond any run's wait).
held="$work/held.json"
python3 - "$default_scenario" "$held" << 'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
scenario.setdefault("adapter", {})["holdIdentificationMs"] = 600000
json.dump(scenario, open(sys.argv[2], "w"))
PY

# Starts the program and waits until its log reports the main view shown (sets app, and window
# when $2 is "window": the main window seen, for a quit through its menu). With $3 "held" the
# adapter holds its identification, and the wait goes on until the log says so: the setup read is
# then still waiting to be put in place.
start_to_main_view() {
    local before scenario=()
    before=$(log_mark)
    [ "${3:-}" = held ] && scenario=(--sim "$held")
    if [ "${2:-}" = window ]; then
        start_program "$work/app-$1.out" "${scenario[@]}"
    else
        "$program" --sim --sim-log "$requests" "${scenario[@]}" > "$work/app-$1.out" 2>&1 &
        app=$!
    fi
    wait_log "$before" "Showing the page MonitorController" 60 "start $1: the main view was not shown"
    if [ "${3:-}" = held ]; then
        wait_log "$before" "the adapter holds its identification" 60 "start $1: the adapter's identification was not held"
        log_since "$before" | grep -F "the adapter answers its identification" > /dev/null &&
            fail "start $1: the adapter answered before the quit"
    fi
    return 0
}

# The program ends by itself within 60 s, with status 0.
wait_for_end() {
    local status=0
    poll '! kill -0 "$app" 2>/dev/null' 600 || { show_stacks; fail "$1 did not end the program"; }
    wait "$app" || status=$?
    app=
    [ "$status" -eq 0 ] || fail "$1 ended the program with status $status"
}

check_setup() {
    local now
    now=$(contents)
    [ "$now" = "$users" ] || fail "after $1 the setup file lost devices or groups:
$(diff <(echo "$users") <(echo "$now") | head -n 20)"
}

start_display

for quit in INT TERM; do
    start_to_main_view "$quit" "" held
    kill -"$quit" "$app"
    wait_for_end "SIG$quit right after the start"
    check_setup "SIG$quit right after the start"
done

# File > Exit, from the main window's menu.
start_to_main_view exit window held
menu "File" "Exit"
wait_for_end "File > Exit right after the start"
check_setup "File > Exit right after the start"

# The next start opens the setup (a setup that does not read would say "Setup not opened").
before=$(log_mark)
start_to_main_view again
wait_log "$before" "Setup File reading ok." 30 "the next start did not read the setup"
log_since "$before" | grep -F "Setup not opened" > /dev/null && fail "the next start did not open the setup"
stop_program
check_setup "the last start"
echo "quit right after the start (SIGINT, SIGTERM, File > Exit): the setup file keeps every device and group: ok"
