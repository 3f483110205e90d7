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
