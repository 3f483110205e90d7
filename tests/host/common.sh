# Shared by the host tests. Callers set $work (their scratch folder) and fail_logs (file names in it
# whose tails explain a failure).

fail() {
    echo "FAIL: $*" >&2
    local f
    for f in "${fail_logs[@]}"; do
        [[ -s "$work/$f" ]] && { echo "--- $f" >&2; tail -n 40 "$work/$f" >&2; }
    done
    exit 1
}

# Polls a command until it succeeds or the tenths of a second run out.
wait_for() {
    local tenths="$1"; shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Runs the calling script again on an X server of its own (xvfb-run), unless it already runs on
# one: its clicks, keys and clipboard then cannot meet another test's windows or processes on a
# shared display. Call it first, with the screen size and the script's arguments:
#     on_own_display 1600x1000x24 "$@"
on_own_display() {
    [[ -n "${TROVALIN_OWN_DISPLAY:-}" ]] && return 0
    local screen="$1"; shift
    command -v xvfb-run > /dev/null || { echo "FAIL: xvfb-run (xvfb) is not installed" >&2; exit 1; }
    TROVALIN_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 $screen" "$0" "$@"
}
