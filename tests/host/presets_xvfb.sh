#!/usr/bin/env bash
# A sample and a cell preset through the stand-alone app's own buttons, on an X display of its own:
#  1. "Sample …" of the cell column, the path of a WAV from the drum kits the test command installs
#     (hydrogen-data) typed into the dialog, Return: the first cell plays that sample.
#  2. "Preset ▾", "Zelle als Preset speichern …", a path typed into the dialog, Return: the preset
#     file names the sample, and the folder "<preset> Samples" beside it holds a copy of it.
#  3. After quitting with SIGINT, the state the wrapper saved holds the sample in the first cell.
#
# Usage: presets_xvfb.sh <stand-alone executable> <trovalin_print_state>
set -u

app="${1:?usage: presets_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
print_state="${2:?usage: presets_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
[[ -x "$app" ]] || { echo "FAIL: $app is not an executable" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/app.sh"
on_own_display 1600x1000x24 "$@"
need_tools md5sum

drumkits=/usr/share/hydrogen/data/drumkits
sample="$(find "$drumkits" -type f -name '*.wav' 2> /dev/null | sort | head -n 1)"
[[ -n "$sample" ]] || { echo "FAIL: no drum kit samples under $drumkits (hydrogen-data)" >&2; exit 1; }
name="$(basename "$sample")"

app_setup presets
private_home
start_app
editor_at 100
focus_app

# ---- 1. "Sample …" into the first cell ----
click_at 52 357 # "Sample …" at (16, 344, 72, 26)
sleep 2
# The dialog's name field has the keys: a whole path, then Return, which takes the path's folder
# and then the file.
xdotool type --delay 15 "$sample"
xdotool key Return
sleep 0.5
xdotool key Return
sleep 2 # decoded on the sample pool

# ---- 2. "Preset ▾", "Zelle als Preset speichern …" ----
preset="$work/home/Meine Presets/Erster Kick.trovazelle"
click_at 179 357 # "Preset ▾" at (146, 344, 66, 26)
sleep 1
xdotool key Down # the first item: "Zelle als Preset speichern …"
sleep 0.2
xdotool key Return
sleep 2
# The proposal (the sample's name) is selected: the typed path replaces it. The first Return takes
# the path's folder (made by the save if it does not exist), the second saves.
xdotool type --delay 15 "${preset%.trovazelle}"
xdotool key Return
sleep 0.5
xdotool key Return
written() { [[ -f "$preset" ]]; }
wait_for 100 written || fail "no $preset after saving the cell as a preset"

quit_app INT

# ---- 3. What was written ----
copy="$work/home/Meine Presets/Erster Kick Samples/$name"
flat=$(tr '\n' ' ' < "$preset")
grep -q '<TrovaKit[^>]* name="Erster Kick"' <<< "$flat" || fail "the preset is not named after its file"
grep -q "file=\"$name\"" <<< "$flat" || fail "the preset does not name the sample $name"
grep -q "relative=\"Erster Kick Samples/$name\"" <<< "$flat" || fail "the preset does not point at the copy beside it"
[[ -f "$copy" ]] || fail "no copy of the sample in $(dirname "$copy")"
[[ "$(md5sum < "$copy")" == "$(md5sum < "$sample")" ]] || fail "the copy differs from the sample"

read_state
kit_cell 0 | grep -q "path=\"$sample\"" || fail "the saved state's first cell does not hold $sample"

echo "PASS: Sample … loaded $name into the first cell; Preset ▾ saved it as Erster Kick.trovazelle with the sample copied beside"
exit 0
