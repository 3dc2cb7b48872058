#!/usr/bin/env bash
# The window runs' own helpers, without a program: logs as large as a long run writes them, where a
# line near their start must still be found (also by a reader that stops there while the writer
# before it still has lines), and a step that fails outside a check must name itself.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

# A line at the start of a large program log and of a large request log: the reader stops at it
# while the writer before it in the pipe still has lines to give.
mkdir -p "$(dirname "$applog")"
{ printf 'Showing the page Main\r\n'; seq 1 200000 | sed 's/$/ a later line\r/'; } > "$applog"
first=$(log_since 0 | head -n 1)
[ "$first" = "Showing the page Main" ] || fail "head read \"$first\" as the first line of a large log"
page=$(log_since 0 | awk '/^Showing the page / { print $4; exit }')
[ "$page" = "Main" ] || fail "awk read \"$page\" as the page of a large log"
log_has "Showing the page Main" || fail "log_has missed the first line of a large log"
wait_log 0 "Showing the page Main" 1 "wait_log missed the first line of a large log"
{ echo "1: 01 1F 00 # master level"; seq 1 200000 | sed 's/^/2: 02 05 /'; } > "$requests"
expect_after 0 ' 1F 00 ' "expect_after missed the first frame of a large request log"

# A step that fails outside any check ends the run with its command and line.
said=$(bash -c 'set -euo pipefail; source "$1" "$2"; cp /nonexistent-source "$work/x"; echo "went on"' \
    window_run_helpers_failed_step "$(dirname "$0")/window_run.sh" "$program" 2>&1) && fail "a failed step did not end the run"
grep -F 'FAILED: the step "cp /nonexistent-source' <<< "$said" > /dev/null || fail "the failed step was not named: $said"
grep -F "went on" <<< "$said" > /dev/null && fail "the run went on after a failed step"
# Its screenshot (taken when the display and the tools are there) goes into the build folder, beside
# the program the run was given, as every run's does.
shot=$(sed -n 's/^--- screenshot of the display: //p' <<< "$said")
if [ -n "$shot" ]; then
    [ "$shot" = "$screenshots/window_run_helpers_failed_step.png" ] && [ -s "$shot" ] ||
        fail "the failed step's screenshot went to $shot, not into $screenshots"
    rm "$shot"
fi

# Controls and menu items by name, in lists as the program logs them.
: > "$requests"
{
    printf 'Controls of the page EditGroup (3):\r\n'
    printf '  menu "Group Preset" at 40,28 size 90x24\r\n'
    printf '  field "Group Name" at 10,110 size 132x24\r\n'
    printf '  button "Confirm Group" at 751,595 size 150x32, disabled\r\n'
    printf 'Showing the page EditGroup\r\n'
    printf 'Controls of the box Device panel 4235272 (1):\r\n'
    printf '  list "LFE Channel" at 300,400 size 140x24\r\n'
    printf 'Box shown: Device panel 4235272\r\n'
} > "$applog"
find_control "LFE Channel"
[ "$control_x $control_y" = "370 412" ] || fail "the list's centre was taken as $control_x $control_y"
find_control "Group Name" page
[ "$control_x $control_y $control_kind" = "76 122 field" ] || fail "the page's field was taken as $control_x $control_y $control_kind"
# A failed look-up ends the run at once (the list is whole: nothing to wait for), naming the control.
failure() { # the words the failure must say, then the commands
    local words=$1 said
    shift
    said=$( (unset DISPLAY; "$@") 2>&1) && fail "\"$*\" did not fail"
    grep -F -- "$words" <<< "$said" > /dev/null || fail "\"$*\" failed without \"$words\": $said"
}
failure 'FAILED: no control "Group Name" in the box Device panel 4235272; it has: "LFE Channel"' find_control "Group Name"
failure '"Confirm Group" (Controls of the page EditGroup (3):) takes no click: disabled' find_control "Confirm Group" page
# Once the box has closed, its list no longer counts.
printf 'Box closed: Device panel 4235272 (closed)\r\n' >> "$applog"
failure 'FAILED: no control "LFE Channel" in the page EditGroup; it has: "Group Preset", "Group Name", "Confirm Group"' find_control "LFE Channel"
# A list still being written is told apart from a list without the name.
status=0
control_in $'Controls of the window Tonecraft (2):\n  list "Preset" at 1,2 size 3x4' "Confirm" || status=$?
[ "$status" -eq 2 ] || fail "a list of one control out of two was taken as whole"
# The items of the first menu logged after the mark.
mark_before_menu=$(log_mark)
{
    printf 'Menu shown (2 items):\r\n'
    printf '  item "Edit" at 40,60 size 160x22\r\n'
    printf '  item "Delete" at 40,82 size 160x22, cannot be chosen\r\n'
    printf 'Menu shown (1 items):\r\n'
    printf '  item "Later" at 240,60 size 160x22\r\n'
} >> "$applog"
find_item "$mark_before_menu" "Edit"
[ "$control_x $control_y" = "120 71" ] || fail "the item's centre was taken as $control_x $control_y"
failure '"Delete" (Menu shown (2 items):) takes no click: cannot be chosen' find_item "$mark_before_menu" "Delete"
failure 'FAILED: no control "Later" in the menu; it has: "Edit", "Delete"' find_item "$mark_before_menu" "Later"

# A program that has ended ends a wait for its log at once, with its exit status.
said=$(bash -c 'source "$1" "$2"; unset DISPLAY; (exit 7) & app=$!; wait_log 0 "a line that never comes" 30' \
    run "$(dirname "$0")/window_run.sh" "$program" 2>&1) && fail "a wait for a program that has ended did not fail"
grep -F 'FAILED: the program ended (exit status 7) while the run waited for "a line that never comes"' <<< "$said" \
    > /dev/null || fail "the ended program was not named: $said"

echo "window run helpers (large logs, a failed step named, controls and menu items by name, an ended program): ok"
