#!/usr/bin/env bash
# Renames a cell in the stand-alone app as a user does: right-click on the grid's cell A3, the
# context menu's "Umbenennen …" (by the keyboard: the third item that can be chosen in an empty
# cell's menu), a name typed into the field, Return. The app then saves its state on SIGTERM, and
# the kit in it must hold the name for that cell (index 2) and no other.
#
# Usage: grid_rename_xvfb.sh <stand-alone executable> <trovalin_print_state>
set -u

app="${1:?usage: grid_rename_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
print_state="${2:?usage: grid_rename_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
[[ -x "$app" ]] || { echo "FAIL: $app is not an executable" >&2; exit 1; }
# A display of its own, also inside a test run that has one: the keys and clicks sent must reach
# this app alone, not a window another test opens on a shared display.
if [[ -z "${TROVALIN_OWN_DISPLAY:-}" ]]; then
    command -v xvfb-run > /dev/null || { echo "FAIL: xvfb-run is not installed" >&2; exit 1; }
    TROVALIN_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
command -v xdotool > /dev/null || { echo "FAIL: xdotool is not installed" >&2; exit 1; }

work="$(mktemp -d /tmp/trovalin-rename-XXXXXX)"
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

fail_logs=(app.log state.xml)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mkdir -p "$work/home/.config" "$work/home/Documents"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_DOCUMENTS_DIR="$work/home/Documents"
export JACK_NO_START_SERVER=1

"$app" > "$work/app.log" 2>&1 &
app_pid=$!

window_id() { xdotool search --name '^Trovalin$' 2> /dev/null | head -n 1; }
has_window() { [[ -n "$(window_id)" ]]; }
wait_for 300 has_window || fail "no Trovalin window within 30 s"
sleep 1.5
kill -0 "$app_pid" 2> /dev/null || fail "the app exited on its own"

win="$(window_id)"
eval "$(xdotool getwindowgeometry --shell "$win")" # X, Y, WIDTH, HEIGHT
# The wrapper's window: a 4-px border around the editor and its 26-px title bar above it.
border=$(( (WIDTH - 960) / 2 ))
top=$(( HEIGHT - 720 - border ))
(( border >= 0 && top >= 0 )) || fail "the window is ${WIDTH}x${HEIGHT}, not the editor at 100 %"

# The grid lies at (16, 48) in the editor, 928 x 196, with 4 x 8 cells after an 18-px row header
# and a 17-px column header, 5 px apart: cell 2 (A3) is centred at about (16 + 18 + 2.5 x 114.4,
# 48 + 17 + 20.5).
cell_x=$(( X + border + 16 + 18 + 286 ))
cell_y=$(( Y + top + 48 + 17 + 20 ))

xdotool mousemove "$cell_x" "$cell_y"
sleep 0.3
xdotool click 3
sleep 0.8
# Down to "Sample laden …", "Zellen-Preset laden …" and (the preset item is disabled on an empty
# cell) "Umbenennen …".
xdotool key Down
sleep 0.15
xdotool key Down
sleep 0.15
xdotool key Down
sleep 0.15
xdotool key Return
sleep 0.8
xdotool type --delay 40 "Kick 808"
sleep 0.3
xdotool key Return
sleep 0.8

kill -TERM "$app_pid"
stopped() { ! kill -0 "$app_pid" 2> /dev/null; }
wait_for 150 stopped || fail "the app did not quit within 15 s of SIGTERM"
wait "$app_pid"
status=$?
app_pid=""
[[ "$status" -eq 0 ]] || fail "the app exited with status $status"

"$print_state" "$HOME/.config/Trovalin.settings" > "$work/state.xml" 2>> "$work/app.log" || fail "no plug-in state saved"
# A cell's start tag, its attributes wrapped over several lines, as one line.
cells=$(tr '\n' ' ' < "$work/state.xml" | grep -o '<Cell [^>]*>')
named=$(grep 'name="Kick 808"' <<< "$cells")
[[ -n "$named" ]] || fail "no cell is named Kick 808 in the saved kit"
[[ $(grep -c 'name="Kick 808"' <<< "$cells") -eq 1 ]] || fail "more than one cell is named Kick 808"
grep -q '<Cell slot="2" ' <<< "$named" || fail "the renamed cell is not cell A3: ${named:0:60}"

echo "PASS: right-click on A3, Umbenennen, typed name and Return: the saved kit names cell A3 Kick 808"
exit 0
