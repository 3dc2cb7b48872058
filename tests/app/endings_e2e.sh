#!/usr/bin/env bash
# Every ending that can save, saves: the user types a level, then the program is ended without a
# word from it, once by SIGHUP (the terminal it runs in closing) and once by its display going away
# (the Xvfb it shows on killed). Each time the setup file holds the typed level after the end, and
# the log says why the program ended: through the shutdown after the signal (status 0), by the
# last save of a lost display (status 1).
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Studio"
stored_level() { tr -d '\r' < "$setup" | sed -n 's/^Volume: //p'; }

# The level typed into the main view ("$1" is -$1 dB), once the devices get its gain ($2, the
# frame's pattern): the controller has put it into the open setup.
type_level() {
    local before
    before=$(mark)
    type_in_field "Level" "$1"
    expect_after "$before" ": FF 1F $2\$" "the typed level -$1 was not sent"
}

# The program ends by itself within 60 s with the status $2; what ended it is $1.
wait_for_end() {
    local status=0
    poll '! kill -0 "$app" 2>/dev/null' 600 || { show_stacks; fail "$1 did not end the program"; }
    wait "$app" || status=$?
    app=
    [ "$status" -eq "$2" ] || fail "$1 ended the program with status $status, not $2"
}

# 1. SIGHUP: a quit as SIGTERM is, through the shutdown and its save.
start_display
start_program "$work/app-hup.out"
wait_for_start_up
[ "$(stored_level)" != "-20" ] || fail "the fixture holds the level -20 already"
type_level 20 "0C CC CC"
before=$(log_mark)
kill -HUP "$app"
wait_for_end "SIGHUP" 0
log_since "$before" | grep -F "Quit asked for by a signal" > /dev/null || fail "SIGHUP was not taken as a quit"
log_since "$before" | grep -F "shutdown at: " > /dev/null || fail "no shutdown after SIGHUP"
[ "$(stored_level)" = "-20" ] || fail "after SIGHUP the file holds the level $(stored_level), not -20"

# 2. The display goes: the program cannot show anything any more, and saves before it ends.
# (The logs hold the first start too: this start is read from their marks.)
before=$(log_mark)
frames_before=$(mark)
start_program "$work/app-display.out"
expect_after "$frames_before" ' FF 1F ' "no master level sent at the second start"
[ "$(log_since "$before" | grep -c '^USB connection ready$')" -eq 1 ] || fail "the adapter was not opened once"
type_level 30 "04 0C 3[78]"
before=$(log_mark)
kill "$xvfb"
wait "$xvfb" || true
xvfb=
wait_for_end "the display's end" 1
log_since "$before" | grep -F "The connection to the display was lost: the setup is saved and the program ends" \
    > /dev/null || fail "the log does not say that the display was lost"
log_since "$before" | grep -F "Ended after the display was lost at: " > /dev/null || fail "the last save did not end"
[ "$(stored_level)" = "-30" ] || fail "after the display's end the file holds the level $(stored_level), not -30"
echo "endings (SIGHUP, the display lost): the typed level is saved each time: ok"
