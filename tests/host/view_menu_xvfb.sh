#!/usr/bin/env bash
# The view menu end to end in the stand-alone app, on the X display the test runs under: opened by
# a click on "Ansicht ▾" and driven with the arrow keys as a user may, it shows the on-screen
# keyboard (the window grows by the keyboard's 50 pixels), sets the letter spacing "Gesperrt" and
# then the language "English". After a SIGINT the program's settings file holds language 1 and
# letterSpacing 2, and the plug-in state the wrapper saved holds the keyboard shown.
#
# Usage: view_menu_xvfb.sh <stand-alone executable> <trovalin_print_state>
set -u

app="${1:?usage: view_menu_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
print_state="${2:?usage: view_menu_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
[[ -x "$app" ]] || { echo "FAIL: $app is not an executable" >&2; exit 1; }
# A display of its own: the clicks go to screen positions, where another test's window could lie.
if [[ -z "${TROVALIN_OWN_DISPLAY:-}" ]]; then
    command -v xvfb-run > /dev/null || { echo "FAIL: xvfb-run (xvfb) is not installed" >&2; exit 1; }
    TROVALIN_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 2400x1600x24" "$0" "$@"
fi
for tool in xwininfo xdotool; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d /tmp/trovalin-viewmenu-XXXXXX)"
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

# A home of its own, in German whatever the machine's locale says.
mkdir -p "$work/home/.config" "$work/home/Documents"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config"
export XDG_DOCUMENTS_DIR="$work/home/Documents"
export JACK_NO_START_SERVER=1
export LANGUAGE=de LANG=C.UTF-8
unset LC_ALL LC_MESSAGES

"$app" > "$work/app.log" 2>&1 &
app_pid=$!

window_id() { xdotool search --name '^Trovalin$' 2> /dev/null | head -n 1; }
has_window() { [[ -n "$(window_id)" ]]; }
wait_for 300 has_window || fail "no Trovalin window within 30 s"
kill -0 "$app_pid" 2> /dev/null || fail "the app exited on its own"
sleep 1
wid="$(window_id)"

# "<width> <height>" of the window.
window_size() {
    xwininfo -id "$wid" 2> /dev/null | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'
}
read -r win_w win_h <<< "$(window_size)"
[[ -n "${win_w:-}" && -n "${win_h:-}" ]] || fail "cannot read the window's size"
(( win_w >= 960 && win_h >= 720 )) || fail "the window is ${win_w}x${win_h}, too small for the editor"

# The wrapper frames the editor with equal borders left, right and below, and its title bar above.
border=$(( (win_w - 960) / 2 ))
top=$(( win_h - 720 - border ))

# Opens the view menu: a click in the middle of "Ansicht ▾" at (852, 428, 92, 28) on the surface.
open_menu() {
    xdotool mousemove --window "$wid" $(( border + 898 )) $(( top + 442 )) click 1
    sleep 0.6
}
keys() {
    xdotool windowfocus --sync "$wid" 2> /dev/null || true
    xdotool key --delay 60 "$@"
    sleep 0.6
}

# 1. "Klaviatur zeigen": past "Sprache", the seven sizes, "Zeilen" and "Spalten".
open_menu
keys $(printf 'Down %.0s' $(seq 11)) Return
read -r new_w new_h <<< "$(window_size)"
(( new_h == win_h + 50 && new_w == win_w )) \
    || fail "the keyboard did not add 50 pixels: ${win_w}x${win_h} became ${new_w}x${new_h}"

# 2. "Schrift-Laufweite" (the last item), then its third item "Gesperrt".
open_menu
keys $(printf 'Down %.0s' $(seq 16)) Right Down Down Return

# 3. "Sprache", then past "Automatisch" and "Deutsch" to "English".
open_menu
keys Down Right Down Down Return

kill -INT "$app_pid"
stopped() { ! kill -0 "$app_pid" 2> /dev/null; }
wait_for 150 stopped || fail "the app did not quit within 15 s of SIGINT"
wait "$app_pid"
status=$?
app_pid=""
[[ "$status" -eq 0 ]] || fail "the app exited with status $status after SIGINT"

own="$XDG_CONFIG_HOME/Ostrelwerk/Trovalin/Trovalin.settings"
[[ -s "$own" ]] || fail "no settings file at $own"
value_of() { sed -n "s/.*<VALUE name=\"$1\" val=\"\([^\"]*\)\".*/\1/p" "$own"; }
[[ "$(value_of language)" == "1" ]] || fail "the settings hold language '$(value_of language)', not 1: $(cat "$own")"
[[ "$(value_of letterSpacing)" == "2" ]] || fail "the settings hold letterSpacing '$(value_of letterSpacing)', not 2"

"$print_state" "$HOME/.config/Trovalin.settings" > "$work/state.xml" 2>> "$work/app.log" || fail "no plug-in state saved"
# The writer wraps long elements: read the "Ui" element as one line.
ui="$(tr '\n' ' ' < "$work/state.xml" | grep -o '<Ui [^>]*>')"
[[ -n "$ui" ]] || fail "the saved state has no Ui element"
[[ "$ui" =~ \ keyboard=\"1\" ]] || fail "the saved state does not hold the keyboard shown: $ui"

echo "PASS: the view menu showed the keyboard (${win_w}x${win_h} to ${new_w}x${new_h}), set the letter spacing and English, and both were kept"
exit 0
