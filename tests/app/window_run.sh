# Sourced by the end-to-end window runs: the program on the simulated network on an Xvfb display of
# its own, in a home of its own, with the request log that --sim-log writes. Gives work, requests,
# applog, poll, fail, start_display, start_program (sets app and window), stop_program, box_shown,
# close_box, applog_has,
# use_laid_out_setup, wait_for_start_up, the page's click_at, cell_centre and click_cell, the File menu, the request log's
# mark/since/expect_after, save_in_chooser and the group page's name_group and confirm_group. A run may define show_requests to print the part of the request log that
# tells its failure.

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
setup_files="$HOME/Documents/Korvan/ORV4/Setup Files"
fixtures="$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/setup" && pwd)"

show_requests() { echo "--- request log (last 40 lines)"; tail -n 40 "$requests" 2>/dev/null || true; }

fail() {
    echo "FAILED: $*"
    show_requests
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

# The own display: Xvfb picks a free number and writes it to fd 3.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.out" &
    xvfb=$!
    poll '[ -s "$work/display" ]' 100 || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
}

# The main window (the title starts with "ORV4  " and the version).
find_window() { window=$(xdotool search --onlyvisible --name '^ORV4  ' 2>/dev/null | head -n 1); [ -n "$window" ]; }

# Starts the program ($1: its output file, then more arguments of its own) and waits for its main
# window, once the splash has gone.
start_program() {
    "$program" --sim --sim-log "$requests" "${@:2}" > "$1" 2>&1 &
    app=$!
    poll find_window 300 || fail "no main window within 30 s"
    # The splash carries the program's name alone; the main window's title goes on after it.
    poll '! xdotool search --onlyvisible --name "^ORV4$" > /dev/null 2>&1' 100 || fail "the splash stayed"
}

# The default scenario without its timeline, whose devices leave the bus and come back every few
# minutes: a run that is not about that keeps every device on the bus. $1, when given, is the
# scenario's "waitScale" (the calibration runs' pauses shortened). Prints the copy's path.
steady_scenario() {
    local copy="$work/steady.json"
    python3 - "$(dirname "${BASH_SOURCE[0]}")/../../sim/data/scenarios/all-models.json" "$copy" "${1:-1}" << 'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
scenario.pop("timeline", None)
scenario["waitScale"] = float(sys.argv[3])
json.dump(scenario, open(sys.argv[2], "w"))
PY
    echo "$copy"
}

# The centre of the grid cell at ring $1, index $2 (as the setup file's XPos and YPos) on a page
# whose grid is the largest square between side columns of 150, below a top strip of 40: the cell
# height is (side / 14) cleared to 4 pixels, ring r starts r cells above the centre, and each step
# along the ring's sides (r cells each) moves one column (cell width less half of it times cos 60)
# and half a cell. Prints "x y" in the page.
cell_centre() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    python3 - $((WIDTH - 2)) $((HEIGHT - 1 - 26 - 24 - 40 - 1)) "$1" "$2" << 'PY'
import math, sys
w, h, ring, index = (int(a) for a in sys.argv[1:5])
aw, ah = w - 300, h - 40
side = max(0, min(aw, ah))
gx, gy = 150 + (aw - side) // 2, 40 + (ah - side) // 2
c = side // 14; c -= c % 4
cw = int(c / math.cos(0.5235988)); cw -= cw % 4
s = int(cw - (cw // 2) * math.cos(1.0471976))
x, y = side // 2, (side // 8) * 4 - ring * c
steps = [(s, c // 2), (0, c), (-s, c // 2), (-s, -c // 2), (0, -c), (s, -c // 2)]
for j in range(1, index + 1):
    dx, dy = steps[(j - 1) // ring]
    x += dx; y += dy
print(gx + x, gy + y)
PY
}
click_cell() { # ring index
    local x y
    read -r x y < <(cell_centre "$1" "$2")
    click_at "$x" "$y"
}

# SIGINT ends the program through its shutdown.
stop_program() {
    kill -INT "$app"
    # A sanitizer build on a loaded machine may take a while to save and stop.
    poll '! kill -0 "$app" 2>/dev/null' 600 || fail "SIGINT did not end the program"
    wait "$app" || true
    app=
}

# The home starts with a setup laid out, so that the program opens the main view (a fresh home
# opens the layout wizard): the default scenario's devices placed, copied into "Setup Files" as
# "$1.tyr" and named the last used setup in the settings. Sets setup to the file.
use_laid_out_setup() {
    setup="$setup_files/$1.tyr"
    mkdir -p "$setup_files" "$XDG_CONFIG_HOME/Korvan"
    cp "$fixtures/all-models-placed.tyr" "$setup"
    cat > "$XDG_CONFIG_HOME/Korvan/ORVv4.cfg" << EOF
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="lastUsedSetup" val="$setup"/>
</PROPERTIES>
EOF
}

# The start-up has reached the devices (the master level is sent) and drawn its last frames.
wait_for_start_up() {
    poll 'grep -q " FF 1F " "$requests" 2>/dev/null' 200 || fail "no master level sent at start-up"
    sleep 1
}

# The main window has a 1-pixel border and a 26-pixel title bar (JUCE's own, no native title bar),
# the content a 24-pixel menu bar above the page.
page_x=1 page_y=$((1 + 26 + 24))
click_at() { # x y in the page
    xdotool mousemove --window "$window" $((page_x + $1)) $((page_y + $2)) sleep 0.2 click 1
}

# A window of the program besides the main window (a menu, a box; JUCE also keeps a 1 x 1 window).
popup_shown() {
    local w geometry WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        # A window that closed since the search (a tooltip) is passed over.
        geometry=$(xdotool getwindowgeometry --shell "$w" 2> /dev/null) || continue
        eval "$geometry"
        [ "$WIDTH" -gt 10 ] && return 0
    done
    return 1
}
# A box: a visible window of the program other than the main window and the progress window named
# $1 (JUCE also keeps a 1 x 1 window).
box_shown() {
    local w WINDOW X Y WIDTH HEIGHT SCREEN
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$w" = "$window" ] && continue
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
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
# The program's log holds the line.
applog_has() { tr -d "\r" < "$applog" | grep -F "$1" > /dev/null; }

# The File menu opened with a click (a first click may only bring the focus), then the keys ($@).
menu() {
    for _ in 1 2 3; do
        xdotool mousemove --window "$window" 20 38 sleep 0.2 click 1
        poll popup_shown 10 && break
    done
    popup_shown || fail "the File menu did not open"
    sleep 0.3
    xdotool key "$@"
}

# Every new line of the request log after the mark.
mark() { wc -l < "$requests"; }
since() { tail -n +"$(($1 + 1))" "$requests"; }
expect_after() { # mark, pattern, what
    poll "since $1 | grep -E '$2' > /dev/null" 50 || fail "$3: no frame matching '$2'"
}

# The save dialog ("ORV4 - Save As..."): the name ($1) typed into its name box, which lies 62 pixels
# above its bottom edge; $2 is the file that must then hold the setup.
find_chooser() { chooser=$(xdotool search --onlyvisible --name '^ORV4 - Save As' 2>/dev/null | head -n 1); [ -n "$chooser" ]; }
save_in_chooser() {
    local file=$2
    poll find_chooser 50 || fail "no save dialog"
    eval "$(xdotool getwindowgeometry --shell "$chooser")"
    xdotool mousemove --window "$chooser" 120 $((HEIGHT - 62)) sleep 0.2 click 1
    sleep 0.3
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 50 "$1"
    xdotool key Return
    poll '[ -s "$file" ]' 50 || fail "the save dialog wrote no $file"
    poll '! find_chooser' 50 || fail "the save dialog stayed"
}

# The group page: the name ($1) typed into its name editor (the left column: the editor at y 56).
name_group() {
    click_at 75 68
    sleep 0.3
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 50 "$1"
    xdotool key Return
}

# Confirm Group at the bottom right of the group page (the logo strip of 40 lies under the page).
confirm_group() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    click_at $((WIDTH - 2 - 75)) $((HEIGHT - 1 - 26 - 24 - 40 - 1 - 24))
}
