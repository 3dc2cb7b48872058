#!/usr/bin/env bash
# The main view in use for about a minute while devices come and go: the program on the simulated
# network of coming-and-going.json (a device leaves the bus and comes back without its address,
# another leaves and comes back at its address, every 30 s) on its own Xvfb display, starting from
# a laid-out setup of four groups with the keyboard commands on. Round after round, by control
# names and keys only: Mute All and the mute key (Ctrl+M), Dim All and the dim key (Ctrl+D), a cell
# soloed, another soloed in its place and the solo cleared with a second click, the four group
# keys (Ctrl+1 to Ctrl+4) pressed at once, another one last each round (the group asked for last is
# the group shown), and the acoustic editor opened from a cell's menu and closed with its close button. Supervision goes
# on meanwhile: the devices leave and come back, the one back without its address is addressed
# again. Then SIGINT: an orderly shutdown, the setup written with the group asked for last, and
# (through window_run.sh) no hold of the message thread of a second.
# Each step waits for what it must bring: a master level frame or a device's frame in the request
# log, the group the view shows, a window shown or closed in the program log.
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

scenario="$(cd "$(dirname "$0")/../../sim/data/scenarios" && pwd)/coming-and-going.json"
# How long the rounds go on (each round is whole: the last one may end a little later).
use_seconds=${USE_SECONDS:-60}

# The laid-out fixture (the scenario's devices) made into four groups "Group 1" to "Group 4" with
# the same members, the level -30 dB, and the keyboard commands on in the settings.
use_laid_out_setup "In Use"
python3 - "$setup" << 'PY'
import sys
path = sys.argv[1]
text = open(path, "rb").read()
start = text.index(b"Group_Name:Group\r\n")
section = text[start:]
groups = b"".join(section.replace(b"Group_Name:Group\r\n", b"Group_Name:Group %d\r\n" % n, 1) for n in range(1, 5))
head = text[:start].replace(b"\r\nGroups: 1\r\n", b"\r\nGroups: 4\r\n").replace(b"\r\nVolume: -90\r\n", b"\r\nVolume: -30\r\n")
open(path, "wb").write(head + groups)
PY
[ "$(grep -ac '^Group_Name:Group [1-4]' "$setup")" -eq 4 ] || fail "the setup was not made into four groups"
sed -i 's#</PROPERTIES>#  <VALUE name="keyboardshortcutsenabled" val="1"/>\n</PROPERTIES>#' "$XDG_CONFIG_HOME/Korvan/ORVv4.cfg"
# Each group's data folder holds the calibration reply the acoustic editor shows for the centre
# cell's monitor (the data folder of "In Use.tyr" is "_In Use").
for n in 1 2 3 4; do
    mkdir -p "$setup_files/_In Use/Group $n"
    cp "$(dirname "$0")/../data/calibration/editor/toorv.json" "$setup_files/_In Use/Group $n/"
done
editor_serial=3186689 # the monitor in the centre cell (Q302A, node 0x30A001), on the bus throughout
solo_serials=(3190786 6340611) # Q305A and Q607A, on the bus throughout

start_display
start_program "$work/app.out" --sim "$scenario"
wait_for_start_up
WHOLE_LINE=1 wait_log 0 'Main view shows the level -30.0 dB, the group "Group 1" and 7 rings' 60 \
    "the main view does not show the setup's level and first group"
# A click on a cell solos its device.
before=$(log_mark)
pick_from_list "Click Mode" "Solo"
wait_log "$before" "Click mode: solo" 30

# The master level frames' gains (Q23) after the request log's mark $1, one a line.
master() { since "$1" | grep -oE ': FF 1F [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2}$' | sed 's/^: FF 1F //'; }
level="04 0C 37" # -30 dB
muted="00 00 08"
# The request log's frames matching $2 after its mark $1 (within 30 s: a command waits for the one
# before it and for supervision; $3 says which step failed otherwise).
expect_frame() {
    poll "since '$1' | grep -E '$2' > /dev/null || { check_program_alive 'a frame in the request log'; false; }" 300 ||
        fail "$3: no frame matching '$2'"
}
expect_master() { expect_frame "$1" ": FF 1F $2\$" "$3"; }
# Waits for a master level frame other than $2 and $3 after the mark $1 ($4: the step); sets
# other_master to it.
expect_other_master() {
    poll "master '$1' | grep -vxE '$2|$3' > /dev/null || { check_program_alive 'a master level frame'; false; }" 300 ||
        fail "$4: no master level frame other than $2 and $3"
    other_master=$(master "$1" | grep -vxE "$2|$3" | head -n 1)
}

expect_master 0 "$level" "the stored level -30 dB at the start"

# A device's frames in the request log: the node's address as the start logged it.
declare -A address
for serial in "${solo_serials[@]}"; do
    wait_for_node "$(printf '0x%06X' "$serial")"
    address[$serial]=$(printf '%02X' "$node_address")
done
# A frame that silences a device (a second-generation one by its signal state, a first-generation
# one by its indication with the sound off), or that gives it its sound back.
silenced='(05 .*# signal .*mute-all|2B .*# indication sound-off)'
sounding='(05 .*# signal normal|2B .*# indication sound-on)'

show_requests() { echo "--- request log (last 60 lines)"; tail -n 60 "$requests" 2>/dev/null || true; }

mute_round() {
    local before
    before=$(mark)
    click_control "Mute All" page
    expect_master "$before" "$muted" "Mute All"
    before=$(mark)
    focus_window "$window"
    keys_to "$window" ctrl+m
    expect_master "$before" "$level" "the mute key (Ctrl+M) after Mute All"
}

dim_round() {
    local before dimmed
    before=$(mark)
    click_control "Dim All" page
    expect_other_master "$before" "$level" "$muted" "Dim All"
    dimmed=$other_master
    # The dimmed level is 20 dB under the level: a tenth of its gain.
    awk -v l="$((16#${level// /}))" -v d="$((16#${dimmed// /}))" 'BEGIN { exit !(d * 10 > l * 0.99 && d * 10 < l * 1.01) }' ||
        fail "Dim All sent $dimmed, not 20 dB under the level $level"
    before=$(mark)
    focus_window "$window"
    keys_to "$window" ctrl+d
    expect_master "$before" "$level" "the dim key (Ctrl+D) after Dim All"
}

# A click on the cell of $1 solos it: the other cell's device ($2) is silenced.
solo_cell() {
    local before
    before=$(mark)
    click_control "$1" page
    expect_frame "$before" "^[0-9]+: ${address[$2]} $silenced" "the cell $1 soloed"
}

solo_round() {
    local before
    solo_cell "${solo_serials[0]}" "${solo_serials[1]}"
    solo_cell "${solo_serials[1]}" "${solo_serials[0]}"
    # A second click on the soloed cell clears the solo: the first device sounds again.
    before=$(mark)
    click_control "${solo_serials[1]}" page
    expect_frame "$before" "^[0-9]+: ${address[${solo_serials[0]}]} $sounding" "the solo cleared"
}

# The group keys pressed at once, ending on the group $1: the view shows that group.
group_round() {
    local last=$1 keys=() n before
    for n in 1 2 3 4; do [ "$n" -ne "$last" ] && keys+=("ctrl+$n"); done
    keys+=("ctrl+$last")
    before=$(log_mark)
    focus_window "$window"
    keys_to "$window" "${keys[@]}"
    wait_log "$before" "the group \"Group $last\" and 7 rings" 60 "the group keys ${keys[*]} did not end on \"Group $last\""
}

editor_round() {
    local before title
    open_acoustic_editor "$editor_serial"
    title=$editor_title
    before=$(log_mark)
    click_control "close" window
    WHOLE_LINE=1 wait_log "$before" "Window closed: $title" 30 "the editor stayed after its close button"
}

rounds=0
start=$SECONDS
while [ "$rounds" -lt 2 ] || [ $((SECONDS - start)) -lt "$use_seconds" ]; do
    rounds=$((rounds + 1))
    mute_round
    dim_round
    solo_round
    last_group=$((rounds % 4 + 1))
    group_round "$last_group"
    editor_round
done
used=$((SECONDS - start))
# Supervision went on beside the commands: the devices went and came back meanwhile, and the one that
# came back without its address was addressed again.
wait_log 0 "Simulated network: device 503007: back" 30 "the TK subwoofer did not leave and come back during the run"
poll '[ "$(log_since 0 | grep -c "^KNet node 0x10D004 addressed as ")" -ge 2 ]' 300 ||
    fail "the Q201A that came back without its address was not addressed again during the run"

stop_program
log_has "shutdown at: " || fail "no orderly shutdown"
# The setup written at the shutdown names the group shown last: the next start activates it.
tr -d '\r' < "$setup" | grep -qx "Active_Group: $last_group" ||
    fail "the setup written at the shutdown holds $(tr -d '\r' < "$setup" | grep '^Active_Group:'), not group $last_group"
echo "main view in use for ${used} s while devices come and go ($rounds rounds of mute, dim, solo, group keys, acoustic editor; SIGINT): ok"
