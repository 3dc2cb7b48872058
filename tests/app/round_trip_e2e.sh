#!/usr/bin/env bash
# A start and a quit with no input write back what was read. Each setup of the test data is opened
# as the last used setup on the default scenario without its first device (the Q302A, a
# first-generation two-way whose filters' rates the program learns from the device: the file's stay
# while it is away) and saved at the quit (SIGINT), once every device of that scenario is on the
# bus. The first save may change only what the program fills in from the network (the versions
# the devices and the adapter tell, the counts of the devices it found) and the modification
# stamp; what it adds are the devices found. A second start and quit leaves the
# file byte-identical. The first start also removes what an interrupted Open from Cloud left in the
# setups folder (an unpacking folder, a downloaded archive with its mark, a folder moved aside).
set -euo pipefail
source "$(dirname "$0")/window_run.sh"

start_display
mkdir -p "$setup_files"
setup="$setup_files/Round trip.tyr"
write_settings "$setup"
scenario="$work/without-first.json"
python3 - "$default_scenario" "$scenario" << 'PY'
import json, sys
scenario = json.load(open(sys.argv[1]))
scenario["devices"] = scenario["devices"][1:]
json.dump(scenario, open(sys.argv[2], "w"))
PY

# One start, every device of the scenario on the bus, and the quit; $1 names the program's output.
start_and_quit() {
    local before
    before=$(log_mark)
    start_program "$work/app-$1.out" --sim "$scenario"
    wait_for_devices "$scenario" "$before"
    if [ -z "$leftovers_checked" ]; then
        for leftover in .cloud-Old.unpacked Old.zip ._Old.previous; do
            wait_log "$before" "Removed $setup_files/$leftover, left behind by " 30 "the start did not remove $leftover"
            [ ! -e "$setup_files/$leftover" ] || fail "$leftover is still there"
        done
        leftovers_checked=1
    fi
    stop_program
}

# The lines of the fixture $1 that the save $2 changed or left out, but those the network fills in.
changed_lines() {
    diff <(tr -d '\r' < "$1") <(tr -d '\r' < "$2") | grep '^< ' |
        grep -vE '^< (Modified|Adapter_SW_Version|Hardware_Version|DSP_Sw_Version|Micro_Sw_Version|Devices|Group_Nodes):' || true
}

# What an interrupted Open from Cloud leaves behind, removed by the next start (and logged): the
# moved-aside data folder goes because its new one ("_Old") is in place.
mkdir -p "$setup_files/.cloud-Old.unpacked/_Old" "$setup_files/._Old.previous" "$setup_files/_Old"
echo "half unpacked" > "$setup_files/.cloud-Old.unpacked/_Old/part"
echo "half downloaded" > "$setup_files/Old.zip"
touch "$setup_files/.cloud-Old.download" "$setup_files/._Old.previous/levels.txt"
leftovers_checked=

for fixture in "$fixtures"/*.tyr; do
    name=$(basename "$fixture" .tyr)
    cp "$fixture" "$setup"
    start_and_quit "$name-1"
    cp "$setup" "$work/$name-1.tyr"
    changed=$(changed_lines "$fixture" "$work/$name-1.tyr")
    [ -z "$changed" ] || fail "the first save of $name changed what it read:
$changed"

    day=$(date +%F)
    start_and_quit "$name-2"
    if ! cmp -s "$work/$name-1.tyr" "$setup"; then
        # Only a save on the next day may give another modification stamp.
        [ "$day" != "$(date +%F)" ] && cmp -s <(grep -av '^Modified: ' "$work/$name-1.tyr") <(grep -av '^Modified: ' "$setup") ||
            fail "the second save of $name is not the first:
$(diff <(tr -d '\r' < "$work/$name-1.tyr") <(tr -d '\r' < "$setup") | head -n 40)"
    fi
    echo "$name: read and written back"
done
