#!/usr/bin/env bash
# The cloud setups driven as a user would, against the loopback stand-in that --sim starts: the
# setup saved as "Studio" (File > Save As...), User > Login with the scenario's account, File > Save
# to Cloud, the local "Studio.tyr" removed, then File > Open from Cloud, the "Studio" row ticked and
# Open: the cloud's copy comes back with the saved size, the program reads it, and the setups folder
# holds neither "setup.zip" nor "Studio.zip" afterwards.
set -euo pipefail
program=${1:?the orv4 program}

for tool in xdotool Xvfb; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app:-}" ] && kill -9 "$app" 2>/dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
    [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
requests="$work/requests.log"
applog="$XDG_STATE_HOME/Korvan/orv4.log"

fail() {
    echo "FAILED: $*"
    echo "--- request log (last 40 lines)"; tail -n 40 "$requests" 2>/dev/null || true
    echo "--- program log"; cat "$applog" 2>/dev/null || true
    echo "--- program output"; cat "$work/app.out" 2>/dev/null || true
    exit 1
}

# Polls up to $2 tenths of a second for the command in $1 to succeed.
poll() {
    for _ in $(seq 1 "$2"); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.out" &
xvfb=$!
poll '[ -s "$work/display" ]' 100 || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

"$program" --sim --sim-log "$requests" > "$work/app.out" 2>&1 &
app=$!

find_window() { window=$(xdotool search --onlyvisible --name '^ORV4  ' 2>/dev/null | head -n 1); [ -n "$window" ]; }
poll find_window 300 || fail "no main window within 30 s"
poll '! xdotool search --onlyvisible --name "Welcome to my app" > /dev/null 2>&1' 100 || fail "the splash stayed"
poll 'grep -q " FF 1F " "$requests" 2>/dev/null' 200 || fail "no master level sent at start-up"
sleep 1

# The page lies below a 1-pixel border, JUCE's 26-pixel title bar and the 24-pixel menu bar; it is
# 900 wide, and its height ends 40 pixels (the logo strip) above the bottom border.
eval "$(xdotool getwindowgeometry --shell "$window")"
page_x=1 page_y=$((1 + 26 + 24))
page_height=$((HEIGHT - page_y - 40 - 1))
click_at() { # x y in the page
    xdotool mousemove --window "$window" $((page_x + $1)) $((page_y + $2)) sleep 0.2 click 1
}
popup_shown() { # a window of the program besides the main window (a menu, a box)
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        [ "$WIDTH" -gt 10 ] && return 0
    done
    return 1
}
menu() { # the File menu opened with a click (a first click may only bring the focus), then the keys
    for _ in 1 2 3; do
        xdotool mousemove --window "$window" 20 38 sleep 0.2 click 1
        poll popup_shown 10 && break
    done
    popup_shown || fail "the File menu did not open"
    sleep 0.3
    xdotool key "$@"
}
# A message box without title: a visible window of the program other than the main window and
# the progress window named $1 (JUCE also keeps a 1 x 1 window).
box_shown() {
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        [ "$WIDTH" -gt 10 ] && return 0
    done
    return 1
}
close_box() { # the box after the progress window named $1, closed with Return
    poll "box_shown '$1'" 300 || fail "no box after \"$1\""
    sleep 0.3
    xdotool key Return
    poll "! box_shown '$1'" 50 || fail "the box after \"$1\" stayed"
}
applog_has() { tr -d "\r" < "$applog" | grep -qF "$1"; }

# 1. File > Save As... "Studio" (New, Open..., Save, Save As...).
setups="$HOME/Documents/Korvan/ORV4/Setup Files"
menu Down Down Down Down Return
find_chooser() { chooser=$(xdotool search --onlyvisible --name '^ORV4 - Save As' 2>/dev/null | head -n 1); [ -n "$chooser" ]; }
poll find_chooser 50 || fail "no Save As chooser"
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove --window "$chooser" 120 $((HEIGHT - 62)) sleep 0.2 click 1
sleep 0.3
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 50 "Studio"
xdotool key Return
poll '[ -s "$setups/Studio.tyr" ]' 50 || fail "Save As wrote no Studio.tyr"
poll '! find_chooser' 50 || fail "the chooser stayed"
sleep 0.5

# 2. User > Login: the page's e-mail and password boxes (352 wide, centred, at 130 and 170) and its
# Login button (150 x 32, right-aligned with the boxes, 42 pixels above the page's bottom).
menu Right Right Right Right Down Return # File, Group Preset, Setup, Settings, User
sleep 1
click_at 450 144
xdotool type --delay 30 "demo@example.org"
click_at 450 184
xdotool type --delay 30 "demo"
click_at 551 $((page_height - 42 - 16))
close_box "(none)" # "Logged in"

# 3. File > Save to Cloud (after Save As the recent list holds Studio: New, Open..., Open Recent,
# Save, Save As..., Open from Cloud, Save to Cloud).
menu Down Down Down Down Down Down Down Return
close_box "Save to Cloud"
sleep 0.5

# 4. File > Open from Cloud: the rows list the account's two setups and the one just saved; the
# third row's tick (the page is 600 wide and centred: ticks at x 686-710, rows 40 apart from y 76),
# then Open (150 x 32, right of the centre, 42 pixels above the bottom).
saved_bytes=$(wc -c < "$setups/Studio.tyr")
rm "$setups/Studio.tyr" # only the cloud's copy can bring it back
menu Down Down Down Down Down Down Return
sleep 2
click_at 698 $((70 + 2 * 40 + 18))
sleep 0.3
click_at 535 $((page_height - 42 - 16))
close_box "Open from Cloud"
poll 'applog_has "Opening $setups/Studio.tyr"' 100 || fail "the downloaded setup was not opened"
[ "$(wc -c < "$setups/Studio.tyr")" = "$saved_bytes" ] || fail "the downloaded setup differs from the saved one"
[ -e "$setups/Studio.zip" ] && fail "Studio.zip remained"
[ -e "$setups/setup.zip" ] && fail "setup.zip remained"

kill -INT "$app"
poll '! kill -0 "$app" 2>/dev/null' 600 || fail "SIGINT did not end the program"
wait "$app" || true
app=
echo "cloud setups end to end (Save As, Login, Save to Cloud, Open from Cloud): ok"
