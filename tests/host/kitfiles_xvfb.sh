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
source "$(dirname "${BASH_SOURCE[0]}")/app.sh"
on_own_display 1600x1000x24 "$@"

drumkits=/usr/share/hydrogen/data/drumkits
sample="$(find "$drumkits" -type f -name '*.wav' 2> /dev/null | sort | head -n 1)"
[[ -n "$sample" ]] || { echo "FAIL: no drum kit samples under $drumkits (hydrogen-data)" >&2; exit 1; }

app_setup kitfiles
# A home of its own, without a documents folder: saving makes the folders it needs.
private_home --no-documents

# The app, its window and the editor in it at 100 %, with the keys.
open_app() {
    start_app
    editor_at 100
    focus_app
}

# ---- 1. Save under a name ending in ".wav" ----
open_app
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
read_state state1.xml
grep -q "kitFile=\"$kit\"" "$state" || fail "the saved state does not name $kit as its kit file"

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

open_app
click_at 553 22 # "Laden …"
sleep 2
xdotool type --delay 15 "$breaks"
xdotool key Return
sleep 0.5
xdotool key Return
sleep 2 # the sample is found and decoded on the search pool
quit_app

read_state state2.xml "after loading"
grep -q "kitFile=\"$breaks\"" "$state" || fail "the saved state does not name $breaks as its kit file"
grep -q '<TrovaKit[^>]* name="Breaks"' "$state" || fail "the saved state's kit is not named after its file"
grep -q "path=\"$sample\"" "$state" || fail "the saved state's kit does not hold the drum sample"
grep -q '<PARAM id="volume" value="-4.5' "$state" || fail "the kit's master volume did not reach the host values"

echo "PASS: saved Loop.wav as Loop.trova with 68 master values; loaded a kit with $name and the wrapper kept it"
exit 0
