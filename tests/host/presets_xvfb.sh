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
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
on_own_display 1600x1000x24 "$@"
for tool in xdotool xwininfo md5sum; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

drumkits=/usr/share/hydrogen/data/drumkits
sample="$(find "$drumkits" -type f -name '*.wav' 2> /dev/null | sort | head -n 1)"
[[ -n "$sample" ]] || { echo "FAIL: no drum kit samples under $drumkits (hydrogen-data)" >&2; exit 1; }
name="$(basename "$sample")"

work="$(mktemp -d /tmp/trovalin-presets-XXXXXX)"
app_pid=""

cleanup() {
    if [[ -n "$app_pid" ]] && kill -0 "$app_pid" 2> /dev/null; then
        kill -KILL "$app_pid" 2> /dev/null
        wait "$app_pid" 2> /dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM

fail_logs=(app.log)

mkdir -p "$work/home/.config"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export JACK_NO_START_SERVER=1
settings="$HOME/.config/Trovalin.settings"

# The app's largest window (the wrapper's), as "<id> <width> <height>".
main_window() {
    local best="" best_area=0 id w h
    for id in $(xdotool search --pid "$app_pid" --name '^Trovalin$' 2> /dev/null); do
        read -r w h < <(xwininfo -id "$id" 2> /dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
        [[ -n "${w:-}" && -n "${h:-}" ]] || continue
        if (( w * h > best_area )); then
            best="$id $w $h"
            best_area=$(( w * h ))
        fi
    done
    [[ -n "$best" ]] && echo "$best"
}
has_editor() {
    local id w h
    read -r id w h <<< "$(main_window)"
    [[ -n "${w:-}" ]] && (( w >= 960 && h >= 720 ))
}

"$app" > "$work/app.log" 2>&1 &
app_pid=$!
wait_for 300 has_editor || fail "no Trovalin window with the editor within 30 s"
sleep 1
read -r win win_w win_h <<< "$(main_window)"
# The editor (960 x 720 at 100 %) sits at the bottom of the window, centred, under its title bar.
ox=$(( (win_w - 960) / 2 ))
oy=$(( win_h - 720 - ox ))
xdotool windowfocus "$win" 2> /dev/null || true

# A click at a point of the editor's design surface.
click_at() {
    xdotool mousemove --window "$win" $(( ox + $1 )) $(( oy + $2 )) click 1
}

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

kill -INT "$app_pid"
stopped() { ! kill -0 "$app_pid" 2> /dev/null; }
wait_for 150 stopped || fail "the app did not quit within 15 s of SIGINT"
wait "$app_pid"
status=$?
app_pid=""
[[ "$status" -eq 0 ]] || fail "the app exited with status $status after SIGINT"

# ---- 3. What was written ----
copy="$work/home/Meine Presets/Erster Kick Samples/$name"
flat=$(tr '\n' ' ' < "$preset")
grep -q '<TrovaKit[^>]* name="Erster Kick"' <<< "$flat" || fail "the preset is not named after its file"
grep -q "file=\"$name\"" <<< "$flat" || fail "the preset does not name the sample $name"
grep -q "relative=\"Erster Kick Samples/$name\"" <<< "$flat" || fail "the preset does not point at the copy beside it"
[[ -f "$copy" ]] || fail "no copy of the sample in $(dirname "$copy")"
[[ "$(md5sum < "$copy")" == "$(md5sum < "$sample")" ]] || fail "the copy differs from the sample"

"$print_state" "$settings" > "$work/state.xml" 2>> "$work/app.log" || fail "no plug-in state saved"
cells=$(tr '\n' ' ' < "$work/state.xml" | grep -o '<Cell slot="0"[^>]*>.*' | head -c 4000)
grep -q "path=\"$sample\"" <<< "$cells" || fail "the saved state's first cell does not hold $sample"

echo "PASS: Sample … loaded $name into the first cell; Preset ▾ saved it as Erster Kick.trovazelle with the sample copied beside"
exit 0
