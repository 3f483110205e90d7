#!/usr/bin/env bash
# Kit files through the stand-alone app's own buttons, under the X display of the test run:
#  1. "Speichern …", a path typed into the dialog that ends in ".wav", Return: after quitting with
#     SIGINT the ".trova" file beside it exists, named after itself, with all 68 master values.
#  2. After a restart, "Laden …" of a prepared kit with one sample from the drum kits the test
#     command installs (hydrogen-data): after quitting, the state the wrapper saved holds that
#     kit and its "kitFile".
#
# Usage: kitfiles_xvfb.sh <stand-alone executable> <trovalin_print_state>
set -u

app="${1:?usage: kitfiles_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
print_state="${2:?usage: kitfiles_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
[[ -x "$app" ]] || { echo "FAIL: $app is not an executable" >&2; exit 1; }
# A display of its own: the clicks and keys go to the app's window, and no other test's window on
# a shared display takes them (the test run starts other apps at the same time).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
on_own_display 1600x1000x24 "$@"
for tool in xdotool xwininfo; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

drumkits=/usr/share/hydrogen/data/drumkits
sample="$(find "$drumkits" -type f -name '*.wav' 2> /dev/null | sort | head -n 1)"
[[ -n "$sample" ]] || { echo "FAIL: no drum kit samples under $drumkits (hydrogen-data)" >&2; exit 1; }

work="$(mktemp -d /tmp/trovalin-kitfiles-XXXXXX)"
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

# A home of its own, without a documents folder: saving makes the folders it needs.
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

start_app() {
    "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    wait_for 300 has_editor || fail "no Trovalin window with the editor within 30 s"
    sleep 1
    read -r win win_w win_h <<< "$(main_window)"
    # The editor (960 x 720 at 100 %) sits at the bottom of the window, centred, under its title bar.
    ox=$(( (win_w - 960) / 2 ))
    oy=$(( win_h - 720 - ox ))
    xdotool windowfocus "$win" 2> /dev/null || true
}

# A click at a point of the editor's design surface.
click_at() {
    xdotool mousemove --window "$win" $(( ox + $1 )) $(( oy + $2 )) click 1
}

quit_app() {
    kill -INT "$app_pid"
    stopped() { ! kill -0 "$app_pid" 2> /dev/null; }
    wait_for 150 stopped || fail "the app did not quit within 15 s of SIGINT"
    wait "$app_pid"
    local status=$?
    app_pid=""
    [[ "$status" -eq 0 ]] || fail "the app exited with status $status after SIGINT"
}

# ---- 1. Save under a name ending in ".wav" ----
start_app
click_at 647 22 # "Speichern …"
sleep 2
# The dialog's name field has the keys, its proposal selected: a path replaces it. The first Return
# takes the path's folder, the second saves.
xdotool type --delay 15 "$work/home/Kits/Loop.wav"
xdotool key Return
sleep 0.5
xdotool key Return
kit="$work/home/Kits/Loop.trova"
saved() { [[ -f "$kit" ]]; }
wait_for 100 saved || fail "no $kit after saving as Loop.wav"
quit_app

[[ ! -e "$work/home/Kits/Loop.wav" ]] || fail "a file Loop.wav was written"
grep -q '<TrovaKit[^>]* name="Loop"' "$kit" || fail "the saved kit is not named Loop"
params=$(grep -c '<Param ' "$kit")
[[ "$params" -eq 68 ]] || fail "the saved kit holds $params master values, not 68"
"$print_state" "$settings" > "$work/state1.xml" 2>> "$work/app.log" || fail "no plug-in state saved"
grep -q "kitFile=\"$kit\"" "$work/state1.xml" || fail "the saved state does not name $kit as its kit file"

# ---- 2. Load a prepared kit with one drum sample ----
breaks="$work/home/Prepared/Breaks.trova"
mkdir -p "$(dirname "$breaks")"
size=$(stat -c %s "$sample")
md5=$(md5sum "$sample" | cut -d ' ' -f 1)
name=$(basename "$sample")
cat > "$breaks" << EOF
<?xml version="1.0" encoding="UTF-8"?>
<TrovaKit version="1" name="stored name" rows="4" columns="8">
  <Cell slot="2" name="Drum" keyLow="38" keyHigh="38">
    <Layer velLow="0" velHigh="127" rr="0" file="$name" path="$sample" size="$size" md5="$md5"/>
  </Cell>
  <Master>
    <Param id="volume" value="-4.5"/>
  </Master>
</TrovaKit>
EOF

start_app
click_at 553 22 # "Laden …"
sleep 2
xdotool type --delay 15 "$breaks"
xdotool key Return
sleep 0.5
xdotool key Return
sleep 2 # the sample is found and decoded on the search pool
quit_app

"$print_state" "$settings" > "$work/state2.xml" 2>> "$work/app.log" || fail "no plug-in state saved after loading"
grep -q "kitFile=\"$breaks\"" "$work/state2.xml" || fail "the saved state does not name $breaks as its kit file"
grep -q '<TrovaKit[^>]* name="Breaks"' "$work/state2.xml" || fail "the saved state's kit is not named after its file"
grep -q "path=\"$sample\"" "$work/state2.xml" || fail "the saved state's kit does not hold the drum sample"
grep -q '<PARAM id="volume" value="-4.5' "$work/state2.xml" || fail "the kit's master volume did not reach the host values"

echo "PASS: saved Loop.wav as Loop.trova with 68 master values; loaded a kit with $name and the wrapper kept it"
exit 0
