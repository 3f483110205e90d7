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
source "$(dirname "${BASH_SOURCE[0]}")/app.sh"
# A display of its own: the clicks go to screen positions, where another test's window could lie.
on_own_display 3000x1700x24 "$@"
app_setup layout
private_home

start_app
editor_at 100
w0=$win_w h0=$win_h
(( w0 >= 960 && h0 >= 720 )) || fail "the first window is ${w0}x${h0}, smaller than the editor"

# "Effekte" is the second of the six tabs (118 + 120 i, 428, 120 x 28); cell 6 is the sixth cell of
# the first row.
click_at 298 442
click_cell 5

# The corner resizer: the editor's last 18 x 18 pixels, dragged 240 to the right and 180 down.
drag_design 954 714 1194 894
window_size
w1=$win_w h1=$win_h
(( h1 > h0 + 100 )) || fail "the corner drag did not enlarge the window (${w0}x${h0} -> ${w1}x${h1})"

quit_app
read_state
panel="$(ui_value panel)"
focus="$(ui_value focus)"
scale="$(ui_value scale)"
[[ "$panel" == "5" ]] || fail "the saved layout holds panel '$panel', not 5 (Effekte)"
[[ "$focus" == "5" ]] || fail "the saved layout holds focus '$focus', not 5 (cell 6)"
(( scale >= 120 && scale <= 130 )) || fail "the saved scale is '$scale', not about 125 after the drag"
editor_h=$(( h1 - (h0 - 720) ))
expected=$(( (editor_h * 100 * 2 + 720) / (720 * 2) ))
(( scale >= expected - 1 && scale <= expected + 1 )) || fail "the saved scale $scale does not match the editor's height $editor_h"

# The second start comes up at the size the first one ended with.
start_app
w2=$win_w h2=$win_h
(( w2 == w1 && h2 == h1 )) || fail "the window reopened at ${w2}x${h2}, not ${w1}x${h1}"
# The restored tab is live: "Zelle" (the first tab) at the new scale switches back.
editor_at "$scale"
click_at 178 442
quit_app
read_state
[[ "$(ui_value panel)" == "0" ]] || fail "after clicking Zelle on the restored window the panel is '$(ui_value panel)'"
[[ "$(ui_value focus)" == "$focus" && "$(ui_value scale)" == "$scale" ]] \
    || fail "the second run changed focus or scale: focus $(ui_value focus), scale $(ui_value scale)"

echo "PASS: panel 5, focus 5 and scale $scale saved; the window reopened at ${w2}x${h2}"
exit 0
