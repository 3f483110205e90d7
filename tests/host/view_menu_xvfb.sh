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
source "$(dirname "${BASH_SOURCE[0]}")/app.sh"
on_own_display 2400x1600x24 "$@"
app_setup viewmenu
# A home of its own, in German whatever the machine's locale says.
private_home
export LANGUAGE=de LANG=C.UTF-8
unset LC_ALL LC_MESSAGES

start_app
(( win_w >= 960 && win_h >= 720 )) || fail "the window is ${win_w}x${win_h}, too small for the editor"
# The editor's top-left corner stays where it is when the keyboard adds its rows below.
editor_at 100
old_w=$win_w old_h=$win_h

# Opens the view menu: a click in the middle of "Ansicht ▾" at (852, 428, 92, 28) on the surface.
open_menu() {
    click_at 898 442
    sleep 0.2
}

# 1. "Klaviatur zeigen": past "Sprache", the seven sizes, "Zeilen" and "Spalten".
open_menu
keys $(printf 'Down %.0s' $(seq 11)) Return
window_size
(( win_h == old_h + 50 && win_w == old_w )) \
    || fail "the keyboard did not add 50 pixels: ${old_w}x${old_h} became ${win_w}x${win_h}"

# 2. "Schrift-Laufweite" (the last item), then its third item "Gesperrt".
open_menu
keys $(printf 'Down %.0s' $(seq 16)) Right Down Down Return

# 3. "Sprache", then past "Automatisch" and "Deutsch" to "English".
open_menu
keys Down Right Down Down Return

quit_app INT
[[ -s "$own_settings" ]] || fail "no settings file at $own_settings"
value_of() { sed -n "s/.*<VALUE name=\"$1\" val=\"\([^\"]*\)\".*/\1/p" "$own_settings"; }
[[ "$(value_of language)" == "1" ]] || fail "the settings hold language '$(value_of language)', not 1: $(cat "$own_settings")"
[[ "$(value_of letterSpacing)" == "2" ]] || fail "the settings hold letterSpacing '$(value_of letterSpacing)', not 2"

read_state
[[ -n "$(ui_element)" ]] || fail "the saved state has no Ui element"
[[ "$(ui_value keyboard)" == "1" ]] || fail "the saved state does not hold the keyboard shown: $(ui_element)"

echo "PASS: the view menu showed the keyboard (${old_w}x${old_h} to ${win_w}x${win_h}), set the letter spacing and English, and both were kept"
exit 0
