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
source "$(dirname "${BASH_SOURCE[0]}")/app.sh"
on_own_display 1600x1000x24 "$@"
app_setup rename
private_home

start_app
editor_at 100

click_cell 2 3
sleep 0.4
# Down to "Sample laden …", "Zellen-Preset laden …" and (the preset item is disabled on an empty
# cell) "Umbenennen …".
keys Down Down Down Return
sleep 0.2
xdotool type --delay 40 "Kick 808"
sleep 0.3
keys Return
sleep 0.2

quit_app TERM
read_state
cells="$(kit_cells)"
named=$(grep 'name="Kick 808"' <<< "$cells")
[[ -n "$named" ]] || fail "no cell is named Kick 808 in the saved kit"
[[ $(grep -c 'name="Kick 808"' <<< "$cells") -eq 1 ]] || fail "more than one cell is named Kick 808"
grep -q '^<Cell slot="2" ' <<< "$named" || fail "the renamed cell is not cell A3: ${named:0:60}"

echo "PASS: right-click on A3, Umbenennen, typed name and Return: the saved kit names cell A3 Kick 808"
exit 0
