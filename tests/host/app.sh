# Shared by the host tests that drive the stand-alone app under Xvfb with xdotool: a scratch
# folder and a home of their own, starting the app and finding its window, the editor's place in
# that window, clicks, drags and keys at the editor's design coordinates, quitting, and reading
# what the app saved. Sources common.sh (fail, wait_for, on_own_display).
#
# A script sets $app (the stand-alone executable) and $print_state (trovalin_print_state), sources
# this file, then calls app_setup and private_home before it starts the app:
#
#     source "$(dirname "${BASH_SOURCE[0]}")/app.sh"
#     on_own_display 1600x1000x24 "$@"
#     app_setup rename
#     private_home
#     start_app
#     editor_at 100
#     click_cell 2 3
#     ...
#     quit_app TERM
#     read_state
#
# Positions are the editor's design pixels (960 x 720, and the docked browser's width to the left
# of that), turned into the window's pixels at the scale editor_at was told.

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Fails unless every tool named is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
    done
}

# A scratch folder $work (/tmp/trovalin-<name>-XXXXXX), removed at the end together with an app
# still running. fail() shows the tails of app.log and state.xml from it.
app_setup() {
    need_tools xdotool
    work="$(mktemp -d "/tmp/trovalin-$1-XXXXXX")"
    app_pid=""
    fail_logs=(app.log state.xml)
    trap app_cleanup EXIT
    trap 'exit 1' TERM
}

app_cleanup() {
    if [[ -n "${app_pid:-}" ]] && kill -0 "$app_pid" 2> /dev/null; then
        kill -KILL "$app_pid" 2> /dev/null
        wait "$app_pid" 2> /dev/null
    fi
    rm -rf "$work"
}

# A home of its own under $work, with its own XDG folders: the app, its wrapper and the framework
# write their settings and caches there, never into the user's. With --no-documents there is no
# documents folder (saving must make the folders it needs). Sets $settings (the wrapper's file,
# which holds the plug-in state) and $own_settings (the program's own settings file).
private_home() {
    mkdir -p "$work/home/.config"
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_CACHE_HOME="$HOME/.cache"
    export XDG_DATA_HOME="$HOME/.local/share"
    export JACK_NO_START_SERVER=1
    if [[ "${1:-}" == --no-documents ]]; then
        unset XDG_DOCUMENTS_DIR
    else
        mkdir -p "$HOME/Documents"
        export XDG_DOCUMENTS_DIR="$HOME/Documents"
    fi
    settings="$HOME/.config/Trovalin.settings"
    own_settings="$XDG_CONFIG_HOME/Ostrelwerk/Trovalin/Trovalin.settings"
}

# ---- the app and its window ----

app_running() { [[ -n "${app_pid:-}" ]] && kill -0 "$app_pid" 2> /dev/null; }
app_stopped() { ! app_running; }

# "<id> <width> <height>" of the app's largest window named Trovalin (the wrapper's); nothing
# while it has none.
main_window() {
    local best="" best_area=0 id w h
    for id in $(xdotool search --pid "$app_pid" --name '^Trovalin$' 2> /dev/null); do
        read -r w h < <(window_size_of "$id")
        [[ -n "${w:-}" && -n "${h:-}" ]] || continue
        if (( w * h > best_area )); then
            best="$id $w $h"
            best_area=$(( w * h ))
        fi
    done
    [[ -n "$best" ]] && echo "$best"
}

# "<width> <height>" of window $1.
window_size_of() {
    xdotool getwindowgeometry --shell "$1" 2> /dev/null \
        | sed -n 's/^WIDTH=\([0-9]*\)$/\1/p; s/^HEIGHT=\([0-9]*\)$/\1/p' | tr '\n' ' '
}

app_window_up() {
    app_running || fail "the app exited before its window appeared"
    main_window > /dev/null
}

# Starts the app in the background and waits for its window. The app installs its own SIGINT
# handler (a quit request), so the background, where SIGINT would otherwise be ignored, is fine.
# Sets $win (the window's id), $win_w and $win_h.
start_app() {
    "$app" >> "$work/app.log" 2>&1 &
    app_pid=$!
    wait_for 300 app_window_up || fail "no Trovalin window within 30 s"
    sleep 1.5 # the wrapper sizes the window to the editor and the editor lays itself out
    app_running || fail "the app exited on its own"
    read -r win win_w win_h <<< "$(main_window)"
    [[ -n "${win_h:-}" ]] || fail "cannot read the app's window"
}

# Reads the window's size again into $win_w and $win_h.
window_size() {
    read -r win_w win_h <<< "$(window_size_of "$win")"
    [[ -n "${win_h:-}" ]] || fail "cannot read the window's size"
}

# Gives the window the keyboard: keys xdotool sends go to the window that has the X focus.
focus_app() {
    xdotool windowfocus --sync "$win" 2> /dev/null || true
}

# Ends the app with SIGINT (the default) or SIGTERM, as a terminal or a session does: it must quit
# within 15 s with exit status 0.
quit_app() {
    local sig="${1:-INT}"
    kill -"$sig" "$app_pid"
    wait_for 150 app_stopped || fail "the app did not quit within 15 s of SIG$sig"
    wait "$app_pid"
    local status=$?
    app_pid=""
    [[ "$status" -eq 0 ]] || fail "the app exited with status $status after SIG$sig"
}

# ---- the editor in the window ----

# Where the editor lies in the window at scale $1 (percent) for a design surface of $2 x $3 (960 x
# 720 unless given: add the docked browser's width, or the keyboard's 50 pixels): the wrapper
# frames it with the same border left, right and below, and its title bar above. Sets $ox and $oy
# (the editor's top-left corner in the window) and $ed_scale for the functions below.
editor_at() {
    window_size
    ed_scale="$1"
    local w=$(( (${2:-960} * ed_scale + 50) / 100 )) h=$(( (${3:-720} * ed_scale + 50) / 100 ))
    ox=$(( (win_w - w) / 2 ))
    oy=$(( win_h - h - ox ))
    (( ox >= 0 && oy >= 0 )) || fail "the window is ${win_w}x${win_h}, too small for the editor (${w}x${h}) at $ed_scale %"
}

# Puts the pointer on the design point (x, y).
point_at() {
    xdotool mousemove --window "$win" $(( ox + $1 * ed_scale / 100 )) $(( oy + $2 * ed_scale / 100 ))
}

# A click with button $3 (1, the left one, unless given) at the design point (x, y).
click_at() {
    point_at "$1" "$2"
    sleep 0.2
    xdotool click "${3:-1}"
    sleep 0.4
}

# A drag with the left button from the design point (x0, y0) to (x1, y1) in $5 steps (8 unless
# given), a tenth of a second apart, as a hand moves: the framework starts a drag only after the
# mouse has moved a little with the button down, and a drop target learns of the drag from moves.
drag_design() {
    local x0="$1" y0="$2" x1="$3" y1="$4" steps="${5:-8}" step
    point_at "$x0" "$y0"
    sleep 0.3
    xdotool mousedown 1
    for step in $(seq "$steps"); do
        point_at $(( x0 + (x1 - x0) * step / steps )) $(( y0 + (y1 - y0) * step / steps ))
        sleep 0.1
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 1
}

# Keys to the app's window, as xdotool names them (Down, Return, Right ...), 60 ms apart.
keys() {
    focus_app
    xdotool key --delay 60 "$@"
    sleep 0.6
}

# "<x> <y>": the design point at the middle of cell $1 of the 4 x 8 grid (16, 48, 928 x 196): 4 rows
# and 8 columns after an 18-pixel row header and a 17-pixel column header, 5 pixels apart, so each
# cell is 875/8 x 41 pixels. Cells run row by row: cell 2 is A3, cell 13 is B6.
cell_centre() {
    local col=$(( $1 % 8 )) row=$(( $1 / 8 ))
    echo $(( 16 + 18 + (col * 915 + 437) / 8 )) $(( 48 + 17 + row * 46 + 20 ))
}

# A click with button $2 (1 unless given) in the middle of cell $1.
click_cell() {
    local x y
    read -r x y <<< "$(cell_centre "$1")"
    click_at "$x" "$y" "${2:-1}"
}

# ---- what the app saved ----

# The plug-in state the wrapper saved, as XML, into $work/$1 (state.xml unless given), which
# becomes $state for the readers below. $2 says when, for the failure.
read_state() {
    state="$work/${1:-state.xml}"
    "$print_state" "$settings" > "$state" 2>> "$work/app.log" || fail "no plug-in state saved${2:+ $2}"
}

# The saved state's Ui element (the writer wraps long elements over several lines) as one line.
ui_element() {
    tr '\n' ' ' < "$state" | grep -o '<Ui [^>]*>' | head -n 1
}

# An attribute of the saved state's Ui element.
ui_value() {
    ui_element | grep -o " $1=\"[^\"]*\"" | head -n 1 | cut -d '"' -f 2
}

# The saved kit's cells, one a line: each cell's element (its start tag and its layers) as one
# line, in the kit's order.
kit_cells() {
    { tr '\n' ' ' < "$state"; echo; } | sed 's/<Cell /\n<Cell /g' \
        | sed -n '/^<Cell /{ s#^\(<Cell [^>]*/>\).*#\1#; s#^\(<Cell [^>]*[^/]>.*</Cell>\).*#\1#; p; }'
}

# Cell $1 of the saved kit (kit_cells' line; nothing when the kit does not hold it).
kit_cell() {
    kit_cells | grep "^<Cell slot=\"$1\" "
}
