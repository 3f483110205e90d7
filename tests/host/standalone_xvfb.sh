#!/usr/bin/env bash
# Starts the stand-alone app on an X display of its own (Xvfb through xvfb-run), waits
# for its window, checks that the window holds the editor (at least its 960 x 720 design size; the
# wrapper adds its title bar and border) and quits it with SIGINT, which must end it cleanly with
# exit status 0 and save the plug-in state; then the same with SIGTERM.
#
# Usage: standalone_xvfb.sh <stand-alone executable> <trovalin_print_state>
set -u

app="${1:?usage: standalone_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
print_state="${2:?usage: standalone_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
[[ -x "$app" ]] || { echo "FAIL: $app is not an executable" >&2; exit 1; }
# A display of its own, large enough for the editor's window: the window found and measured is
# this app's alone, whatever else a test run shows.
source "$(dirname "${BASH_SOURCE[0]}")/app.sh"
on_own_display 1600x1000x24 "$@"
app_setup standalone
private_home

start_app
(( win_w >= 960 && win_h >= 720 )) || fail "the window is ${win_w}x${win_h}, too small for the editor (960x720)"
quit_app INT
read_state state.xml "after SIGINT"
grep -q '<TrovalinState' "$state" || fail "the saved state is not the processor's"

# A session ending sends SIGTERM: the state is saved too.
rm -f "$settings"
start_app
quit_app TERM
read_state state.xml "after SIGTERM"

echo "PASS: the stand-alone app opened its ${win_w}x${win_h} window with the editor, quit on SIGINT and SIGTERM and saved its state"
exit 0
