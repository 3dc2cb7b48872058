#!/usr/bin/env bash
# `orv4 --sim` wherever its program lies (an installed copy, a moved build folder, a path with
# blanks) and however it is started: by a path, or by its bare name from the PATH (as a shell and a
# desktop entry's Exec line start it), in a working folder that is not its own. It finds the
# simulator's data and the optimiser stand-ins from its own file, so its simulated network comes
# up and the main page shows with the laid-out setup, the stand-ins are deployed into the
# calibration folder, Help > ORV Manual opens the manual beside it (when there is one), its window
# carries its icon for the task bar, and SIGINT ends it. scripts/check-install.sh runs it on the
# installed program with the build folder renamed away.
#
# usage: start_anywhere.sh <program: a path, or a name on the PATH> [home]
# With "home" the program starts in the home folder, as a desktop's launcher starts it; otherwise in
# an empty folder of its own.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

started_as=$program
# The program's own file, and the manual that lies in its data folder (../share/orv4 installed,
# beside it in a build tree).
program_file=$(readlink -f "$(command -v "$program")") || fail "$program is not found"
data_folder=$(dirname "$program_file")
[ -d "$data_folder/../share/orv4" ] && data_folder=$(cd "$data_folder/../share/orv4" && pwd)
manual="$data_folder/ORV4Manual.pdf"

# The desktop's opener stands in a folder of its own before the others on the PATH, and writes down
# what it was asked to open.
mkdir -p "$work/opener"
cat > "$work/opener/xdg-open" << OPENER
#!/bin/sh
echo "\$1" >> "$work/opened"
OPENER
chmod +x "$work/opener/xdg-open"
export PATH="$work/opener:$PATH"

start_display
use_laid_out_setup "Anywhere"
if [ "${2:-}" = home ]; then
    cd "$HOME"
else
    mkdir -p "$work/elsewhere"
    cd "$work/elsewhere"
fi
start_program "$work/app.out"
wait_log 0 "Showing the page MonitorController" 60 "the main page did not show"
wait_for_start_up

for tool in roomopt.exe lowopt.exe; do
    [ -x "$HOME/Documents/Korvan/ORV4/DSP/$tool" ] || fail "the stand-in $tool was not deployed"
done

# A task bar that does not match the window to its desktop entry shows the icon the window carries.
# xprop draws an icon as text art by default: read it as numbers (width, height, then the pixels).
icon=$(xprop -id "$window" -f _NET_WM_ICON 32c _NET_WM_ICON | sed -n 's/^_NET_WM_ICON(CARDINAL) = //p' | tr -d ' ')
icon_width=$(cut -d, -f1 <<< "$icon")
icon_height=$(cut -d, -f2 <<< "$icon")
[[ "$icon_width" =~ ^[1-9][0-9]*$ && "$icon_height" =~ ^[1-9][0-9]*$ ]] || fail "the window carries no _NET_WM_ICON"
[ "$(tr ',' '\n' <<< "$icon" | wc -l)" -ge $((icon_width * icon_height + 2)) ] ||
    fail "the window's _NET_WM_ICON holds fewer than its ${icon_width}x$icon_height pixels"

if [ -f "$manual" ]; then
    menu "Help" "ORV Manual"
    poll '[ -s "$work/opened" ]' 100 || fail "Help > ORV Manual opened nothing (the manual is $manual)"
    opened=$(head -n 1 "$work/opened")
    [ "$(readlink -f "${opened#file:}")" = "$(readlink -f "$manual")" ] ||
        fail "Help > ORV Manual opened $opened, not $manual"
else
    echo "no manual beside $program_file: Help > ORV Manual not tried"
fi

stop_program
echo "orv4 --sim started as \"$started_as\" in $PWD: the main page on the simulated network: ok"
