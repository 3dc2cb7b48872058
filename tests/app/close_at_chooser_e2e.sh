#!/usr/bin/env bash
# The window manager's close while a file chooser is open on the main view: the program on the
# simulated network on its own Xvfb display, a level typed (a change since the last save), then
# File > Save As... (the first start) or File > Open... (the second); once the chooser takes input,
# the main window gets the close message a window manager sends (WM_DELETE_WINDOW). The chooser is
# answered as Cancel, the close goes the way of a quit, and the program ends through its shutdown
# save (status 0) with the typed level in the setup file. The chooser runs in the program's own
# message loop, never a nested one that a close could pull the loop's state from under.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

use_laid_out_setup "Control Room"
stored_level() { tr -d '\r' < "$setup" | sed -n 's/^Volume: //p'; }

# $1: the File menu's item, $2: its chooser's title, $3: the level typed (in dB below 0).
close_at_chooser() {
    local item=$1 title=$2 level=$3 before status=0
    # Each start's own logs: the start-up's checks count from the start of the log.
    rm -f "$applog" "$requests"
    start_program "$work/app-$level.out"
    wait_for_start_up

    before=$(mark)
    type_in_field "Level" "$level"
    expect_after "$before" ': FF 1F ' "the typed level -$level"

    before=$(log_mark)
    menu "File" "$item"
    WHOLE_LINE=1 wait_log "$before" "Box shown: $title" 60 "File > $item showed no chooser"

    before=$(log_mark)
    python3 "$(dirname "$0")/close_window.py" "$window" || fail "the close message could not be sent"
    poll '! kill -0 "$app" 2>/dev/null' 600 ||
        { show_stacks; fail "the close with the chooser open did not end the program"; }
    wait "$app" || status=$?
    app=
    [ "$status" -eq 0 ] || fail "the close with \"$title\" open ended with status $status (a crash?)"

    WHOLE_LINE=1 wait_log "$before" "Box closed: $title (Cancel)" 1 "the chooser was not answered as Cancel"
    wait_log "$before" "WriteSetup END" 1 "no shutdown save"
    wait_log "$before" "shutdown at: " 1 "the program did not go through its shutdown"
    [ "$(stored_level)" = "-$level" ] || fail "the setup file holds the level $(stored_level), not -$level"
}

start_display
close_at_chooser "Save As..." "ORV4 - Save As..." 20
close_at_chooser "Open..." "ORV4 - Open the TYR File..." 25
echo "window manager's close with File > Save As... or File > Open... open: the chooser cancelled, the setup saved, status 0: ok"
