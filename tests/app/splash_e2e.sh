#!/usr/bin/env bash
# The splash window "ORV4 - Starting": up before the main window and gone a few seconds after it,
# as the program's log and the display tell.
source "$(dirname "$0")/window_run.sh"

start_display
use_laid_out_setup "Splash Room"
before=$(log_mark)
"$program" --sim --sim-log "$requests" > "$work/app.out" 2>&1 &
app=$!

closed_line() { log_since "$before" | grep -n -x -F "Window closed: ORV4 - Starting" | head -n 1 | cut -d: -f1; }

# The splash is seen on the display before its closing line comes.
splash=
poll 'splash=$(xdotool search --all --onlyvisible --pid "$app" --name "^ORV4 - Starting\$" 2> /dev/null | head -n 1);
      [ -n "$splash" ] || [ -n "$(closed_line)" ]' 600 || fail "no splash within 60 s"
[ -n "$splash" ] || fail "the splash was logged as closed without being seen on the display"

# Its line comes before the main window's first page, its closing line after it.
wait_log "$before" "Showing the page " 60 "no page shown within 60 s"
WHOLE_LINE=1 wait_log "$before" "Window closed: ORV4 - Starting" 60 "the splash stayed"
lines=$(log_since "$before")
shown=$(grep -n -x -F "Window shown: ORV4 - Starting" <<< "$lines" | head -n 1 | cut -d: -f1)
page=$(grep -n -F "Showing the page " <<< "$lines" | head -n 1 | cut -d: -f1)
closed=$(closed_line)
[ -n "$shown" ] || fail "no \"Window shown: ORV4 - Starting\" in the log"
[ "$shown" -lt "$page" ] || fail "the splash was logged as shown after the main window's first page"
[ "$closed" -gt "$page" ] || fail "the splash closed before the main window's first page"
[ "$(grep -c -x -F "Window shown: ORV4 - Starting" <<< "$lines")" -eq 1 ] || fail "the splash was shown twice"

# Off the display when the line says so; the main window stays.
[ -z "$(xdotool search --all --onlyvisible --pid "$app" --name "^ORV4 - Starting\$" 2> /dev/null)" ] ||
    fail "the splash is still on the display after its closing line"
poll 'window=$(xdotool search --all --onlyvisible --pid "$app" --name "^ORV4  " 2>/dev/null | head -n 1) && [ -n "$window" ]' 100 ||
    fail "no main window"

stop_program
echo "splash: shown before the main window, closed after it: ok"
