#!/usr/bin/env bash
# The sample browser end to end in the stand-alone app, as a user finds a sample and puts it on a
# pad: with two sample folders of drum hits from the drum kits the test command installs
# (hydrogen-data), "« Browser" opens the browser beside the editor (showing the first folder),
# a click on the second folder's place shows that one, a click on its first file and nine steps
# down with the arrow keys select its tenth file, and that file dragged onto cell B6 (an internal
# drag from the tree onto the grid) fills the cell. After SIGINT the kit the wrapper saved holds
# the tenth file in cell 13 and no sample anywhere else: neither the files previewed on the way
# nor the first folder's.
#
# Usage: browser_drag_xvfb.sh <stand-alone executable> <trovalin_print_state>
set -u

app="${1:?usage: browser_drag_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
print_state="${2:?usage: browser_drag_xvfb.sh <stand-alone executable> <trovalin_print_state>}"
[[ -x "$app" ]] || { echo "FAIL: $app is not an executable" >&2; exit 1; }
# A display of its own, wide enough for the editor with the browser beside it: the clicks, keys and
# the drag must reach this app alone.
source "$(dirname "${BASH_SOURCE[0]}")/app.sh"
on_own_display 2400x1400x24 "$@"

kit=/usr/share/hydrogen/data/drumkits/GMRockKit
# Ten hits whose names sort the same in every order (natural, case-blind or by bytes), and a clap.
hits=()
for hit in Bell Cowbell Crash HatClosed HatOpen Kick Ride Snare Splash TomFloor; do
    hits+=("$kit/$hit-Med.wav")
done
clap="$kit/HandClap.wav"
for file in "${hits[@]}" "$clap"; do
    [[ -f "$file" ]] || { echo "FAIL: no $file (hydrogen-data)" >&2; exit 1; }
done

app_setup browser
private_home

# The user's sample folders, in this order: "Loops" (the clap) and "Drums" (the ten hits). The
# browser starts in the first; the test goes to the second through its place.
loops="$HOME/Samples/Loops"
drums="$HOME/Samples/Drums"
mkdir -p "$loops" "$drums" "$(dirname "$own_settings")"
cp "$clap" "$loops/"
cp "${hits[@]}" "$drums/"
cat > "$own_settings" << EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="searchRoots" val="$loops&#10;$drums"/>
</PROPERTIES>
EOF
wanted="$drums/$(basename "${hits[9]}")"

start_app
editor_at 100
(( win_w >= 960 && win_h >= 720 )) || fail "the window is ${win_w}x${win_h}, too small for the editor"
closed_w=$win_w

# "« Browser" (16, 428, 92 x 28) docks the browser at the editor's left: the window widens by the
# browser's width, and the design surface becomes the browser followed by the 960 pixels of the
# content.
click_at 62 442
widened() { window_size; (( win_w > closed_w )); }
wait_for 50 widened || fail "\"« Browser\" did not widen the window (${win_w} pixels wide)"
sleep 0.5 # the browser lays itself out and lists the first folder
window_size
browser_w=$(( win_w - closed_w ))
(( browser_w >= 260 && browser_w <= 520 )) \
    || fail "after \"« Browser\" the window is ${win_w} pixels wide, not the editor and a docked browser (was ${closed_w})"
editor_at 100 $(( browser_w + 960 ))

# The browser's column, 10 pixels in from each side, from 10 pixels below the top: the header (26),
# 6, the places (134: a one-pixel outline around rows of 22), 4, "+ Ordner …" (26), 10, the
# folder's row (26), 4, the search field (26), 6, then the tree (rows of 22) down to the preview
# block, which takes the bottom 240 above the 8-pixel margin: the tree spans y 278 to 472.
mid_x=$(( browser_w / 2 ))
places_top=$(( 10 + 26 + 6 ))
place_y() { echo $(( places_top + 1 + 22 * $1 + 11 )); }
tree_top=$(( places_top + 134 + 4 + 26 + 10 + 26 + 4 + 26 + 6 ))
tree_bottom=$(( 720 - 8 - 240 ))

# The places start with the sample folders: row 1 is "♪ Drums".
click_at "$mid_x" "$(place_y 1)"
sleep 1.5 # the folder is read on the browser's thread

# The first file, then nine steps down. The tree keeps the selected row in view: the tenth row
# lies below the tree's bottom edge, so the view scrolls until that row is the last one shown,
# just above the edge. Had the keys not arrived, another file would lie there.
click_at "$mid_x" $(( tree_top + 11 ))
keys $(printf 'Down %.0s' $(seq 9))

read -r cell_x cell_y <<< "$(cell_centre 13)"
drag_design "$mid_x" $(( tree_bottom - 11 )) $(( browser_w + cell_x )) "$cell_y" 12
sleep 2 # the sample is decoded on the sample pool and put into the cell

quit_app INT
read_state
cell="$(kit_cell 13)"
[[ -n "$cell" ]] || fail "the saved kit has no cell 13 (B6) after the drop"
grep -q "<Layer [^>]*path=\"$wanted\"" <<< "$cell" \
    || fail "cell 13 (B6) does not hold ${wanted##*/}: ${cell:0:300}"
layers=$(kit_cells | grep -o '<Layer ' | wc -l)
[[ "$layers" -eq 1 ]] || fail "the saved kit holds $layers samples, not the one dropped: $(kit_cells | grep '<Layer ' | cut -c 1-200)"

echo "PASS: \"« Browser\", the place \"♪ Drums\", a click and nine steps down, and a drag onto B6: the saved kit holds ${wanted##*/} in cell 13 alone"
exit 0
