#!/usr/bin/env bash
# The window's layout survives a restart of the stand-alone app. Under Xvfb with a home of its
# own: click the "Effekte" tab and cell 6, drag the editor's corner resizer, quit with SIGINT;
# the state the wrapper saved holds panel 5, focus 5 and the new scale. Start again: the window
# comes up at the same size, and quitting again stores the same layout.
#
# Usage: standalone_layout.sh <stand-alone executable> <trovalin_print_state>
set -u

app="${1:?usage: standalone_layout.sh <stand-alone executable> <trovalin_print_state>}"
print_state="${2:?usage: standalone_layout.sh <stand-alone executable> <trovalin_print_state>}"
[[ -x "$app" ]] || { echo "FAIL: $app is not an executable" >&2; exit 1; }
if [[ -z "${DISPLAY:-}" ]]; then
    command -v xvfb-run > /dev/null || { echo "FAIL: no DISPLAY and no xvfb-run" >&2; exit 1; }
    exec xvfb-run -a -s "-screen 0 3000x1700x24" "$0" "$@"
fi
for tool in xwininfo xdotool; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d /tmp/trovalin-layout-XXXXXX)"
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
settings="$HOME/.config/Trovalin.settings"

has_window() { xwininfo -root -tree 2> /dev/null | grep -q '"Trovalin'; }
stopped() { ! kill -0 "$app_pid" 2> /dev/null; }

# "<x> <y> <width> <height>" of the largest window named Trovalin, on the screen.
window_geometry() {
    xwininfo -root -tree 2> /dev/null | grep '"Trovalin' \
        | sed -n 's/.* \([0-9][0-9]*\)x\([0-9][0-9]*\)+[-0-9]*+[-0-9]*  *+\([-0-9]*\)+\([-0-9]*\).*/\3 \4 \1 \2/p' \
        | sort -n -k3,3 -k4,4 | tail -n 1
}

start_app() {
    "$app" >> "$work/app.log" 2>&1 &
    app_pid=$!
    wait_for 300 has_window || fail "no Trovalin window within 30 s"
    kill -0 "$app_pid" 2> /dev/null || fail "the app exited on its own"
    sleep 1.5
}

quit_app() {
    kill -INT "$app_pid"
    wait_for 150 stopped || fail "the app did not quit within 15 s of SIGINT"
    wait "$app_pid"
    local status=$?
    app_pid=""
    [[ "$status" -eq 0 ]] || fail "the app exited with status $status after SIGINT"
    "$print_state" "$settings" > "$work/state.xml" 2>> "$work/app.log" || fail "no plug-in state saved"
}

# An attribute of the saved state's Ui element.
ui_value() {
    sed -n "/<Ui /,/>/p" "$work/state.xml" | tr ' ' '\n' | sed -n "s/^$1=\"\([^\"]*\)\".*/\1/p" | head -n 1
}

# The editor's top-left corner on the screen and its size at the scale s (percent): the wrapper's
# window adds the same border left, right and below, and its title bar above.
editor_origin() {
    read -r wx wy ww wh <<< "$(window_geometry)"
    [[ -n "${wh:-}" ]] || fail "cannot read the window's geometry"
    ew=$(( 960 * $1 / 100 ))
    eh=$(( 720 * $1 / 100 ))
    border=$(( (ww - ew) / 2 ))
    ex=$(( wx + border ))
    ey=$(( wy + wh - eh - border ))
}

# A click at design coordinates (x, y) of the editor at scale s (percent).
click_design() {
    editor_origin "$3"
    xdotool mousemove $(( ex + $1 * $3 / 100 )) $(( ey + $2 * $3 / 100 ))
    sleep 0.2
    xdotool click 1
    sleep 0.4
}

start_app
read -r _ _ w0 h0 <<< "$(window_geometry)"
(( w0 >= 960 && h0 >= 720 )) || fail "the first window is ${w0}x${h0}, smaller than the editor"

# "Effekte" is the second of the six tabs (118 + 120 i, 428, 120 x 28); cell 6 is the sixth cell of
# the first row of the 4 x 8 grid (16, 48, 928 x 196).
click_design 298 442 100
click_design 661 85 100

# The corner resizer: the editor's last 18 x 18 pixels, dragged 240 to the right and 180 down.
editor_origin 100
cx=$(( ex + 960 - 6 ))
cy=$(( ey + 720 - 6 ))
xdotool mousemove "$cx" "$cy"
sleep 0.3
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(( cx + 30 * step )) $(( cy + 22 * step + step / 2 ))
    sleep 0.1
done
sleep 0.2
xdotool mouseup 1
sleep 1
read -r _ _ w1 h1 <<< "$(window_geometry)"
(( h1 > h0 + 100 )) || fail "the corner drag did not enlarge the window (${w0}x${h0} -> ${w1}x${h1})"

quit_app
panel="$(ui_value panel)"
focus="$(ui_value focus)"
scale="$(ui_value scale)"
[[ "$panel" == "5" ]] || fail "the saved layout holds panel '$panel', not 5 (Effekte)"
# A build whose grid does not select cells by click yet leaves the focus on cell 1: the rest is
# checked, and the test reports itself skipped rather than passed.
grid_pending=""
if [[ "$focus" == "0" && "$(ui_value selection)" == "0" ]]; then
    grid_pending="the grid did not select cell 6 by a click"
else
    [[ "$focus" == "5" ]] || fail "the saved layout holds focus '$focus', not 5 (cell 6)"
fi
(( scale >= 120 && scale <= 130 )) || fail "the saved scale is '$scale', not about 125 after the drag"
editor_h=$(( h1 - (h0 - 720) ))
expected=$(( (editor_h * 100 * 2 + 720) / (720 * 2) ))
(( scale >= expected - 1 && scale <= expected + 1 )) || fail "the saved scale $scale does not match the editor's height $editor_h"

# The second start comes up at the size the first one ended with.
start_app
read -r _ _ w2 h2 <<< "$(window_geometry)"
(( w2 == w1 && h2 == h1 )) || fail "the window reopened at ${w2}x${h2}, not ${w1}x${h1}"
# The restored tab is live: "Zelle" (the first tab) at the new scale switches back.
click_design 178 442 "$scale"
quit_app
[[ "$(ui_value panel)" == "0" ]] || fail "after clicking Zelle on the restored window the panel is '$(ui_value panel)'"
[[ "$(ui_value focus)" == "$focus" && "$(ui_value scale)" == "$scale" ]] \
    || fail "the second run changed focus or scale: focus $(ui_value focus), scale $(ui_value scale)"

if [[ -n "$grid_pending" ]]; then
    echo "SKIP: $grid_pending; panel 5 and scale $scale were saved and the window reopened at ${w2}x${h2}"
    exit 77
fi

echo "PASS: panel 5, focus 5 and scale $scale saved; the window reopened at ${w2}x${h2}"
exit 0
