#!/usr/bin/env bash
# Starts the stand-alone app on the X display the test runs under (Xvfb through xvfb-run), waits
# for its window, checks that the window holds the editor (at least its 960 x 720 design size; the
# wrapper adds its title bar and border) and quits it with SIGINT, which must end it cleanly with
# exit status 0 and save the plug-in state; then the same with SIGTERM.
#
# Usage: standalone_xvfb.sh <stand-alone executable> <trovalin_print_state>
set -u

app="${1:?usage: standalone_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
print_state="${2:?usage: standalone_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
[[ -x "$app" ]] || { echo "FAIL: $app is not an executable" >&2; exit 1; }
if [[ -z "${DISPLAY:-}" ]]; then
    # Normally the whole test run sits under xvfb-run; on its own the script brings its own.
    command -v xvfb-run > /dev/null || { echo "FAIL: no DISPLAY and no xvfb-run" >&2; exit 1; }
    exec xvfb-run -a "$0" "$@"
fi
command -v xwininfo > /dev/null || { echo "FAIL: xwininfo (x11-utils) is not installed" >&2; exit 1; }

work="$(mktemp -d /tmp/trovalin-standalone-XXXXXX)"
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
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# A home of its own: the app and its wrapper write their settings there, never into the user's.
mkdir -p "$work/home/.config" "$work/home/Documents"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_DOCUMENTS_DIR="$work/home/Documents"
export JACK_NO_START_SERVER=1

# The app installs its own SIGINT handler (a quit request), so starting it in the background,
# where SIGINT would otherwise be ignored, is fine.
"$app" > "$work/app.log" 2>&1 &
app_pid=$!

has_window() { xwininfo -root -tree 2> /dev/null | grep -q '"Trovalin'; }
wait_for 300 has_window || fail "no Trovalin window within 30 s"
kill -0 "$app_pid" 2> /dev/null || fail "the app exited on its own"
sleep 1

# The largest window named Trovalin, as "<width> <height>" (xwininfo prints WxH+X+Y).
window_size() {
    xwininfo -root -tree 2> /dev/null | grep '"Trovalin' \
        | sed -n 's/.* \([0-9][0-9]*\)x\([0-9][0-9]*\)[+-][0-9].*/\1 \2/p' \
        | sort -n -k1,1 -k2,2 | tail -n 1
}
read -r win_w win_h <<< "$(window_size)"
[[ -n "${win_w:-}" && -n "${win_h:-}" ]] || fail "cannot read the window's size"
(( win_w >= 960 && win_h >= 720 )) || fail "the window is ${win_w}x${win_h}, too small for the editor (960x720)"

kill -INT "$app_pid"
stopped() { ! kill -0 "$app_pid" 2> /dev/null; }
wait_for 150 stopped || fail "the app did not quit within 15 s of SIGINT"
wait "$app_pid"
status=$?
app_pid=""
[[ "$status" -eq 0 ]] || fail "the app exited with status $status after SIGINT"

settings="$HOME/.config/Trovalin.settings"
"$print_state" "$settings" > "$work/state.xml" 2>> "$work/app.log" || fail "no plug-in state saved after SIGINT"
grep -q '<TrovalinState' "$work/state.xml" || fail "the saved state is not the processor's"

# A session ending sends SIGTERM: the state is saved too.
rm -f "$settings"
"$app" > "$work/app.log" 2>&1 &
app_pid=$!
wait_for 300 has_window || fail "no Trovalin window within 30 s on the second start"
sleep 1
kill -TERM "$app_pid"
wait_for 150 stopped || fail "the app did not quit within 15 s of SIGTERM"
wait "$app_pid"
status=$?
app_pid=""
[[ "$status" -eq 0 ]] || fail "the app exited with status $status after SIGTERM"
"$print_state" "$settings" > "$work/state.xml" 2>> "$work/app.log" || fail "no plug-in state saved after SIGTERM"

echo "PASS: the stand-alone app opened its ${win_w}x${win_h} window with the editor, quit on SIGINT and SIGTERM and saved its state"
exit 0
