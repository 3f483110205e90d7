#!/usr/bin/env bash
# Cells copied in one instance and pasted in another, as two processes on one X display: the first
# copies 128 full cells (about half a megabyte of text, more than the framework reads of another
# program's clipboard) and keeps answering for the clipboard; the second pastes them. All 128 must
# arrive as they were copied.
#
# Usage: clipboard_xvfb.sh <trovalin_clipboard_peer>
set -u

peer="${1:?usage: clipboard_xvfb.sh <trovalin_clipboard_peer>}"
[[ -x "$peer" ]] || { echo "FAIL: $peer is not an executable" >&2; exit 1; }
# A display of its own, also inside a test run that has one: other tests' processes on a shared
# display may take the clipboard at any moment.
if [[ -z "${TROVALIN_OWN_DISPLAY:-}" ]]; then
    command -v xvfb-run > /dev/null || { echo "FAIL: xvfb-run is not installed" >&2; exit 1; }
    TROVALIN_OWN_DISPLAY=1 exec xvfb-run -a "$0" "$@"
fi

work="$(mktemp -d /tmp/trovalin-clipboard-XXXXXX)"
copy_pid=""

cleanup() {
    if [[ -n "$copy_pid" ]] && kill -0 "$copy_pid" 2> /dev/null; then
        kill -TERM "$copy_pid" 2> /dev/null
        wait "$copy_pid" 2> /dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM

fail_logs=(copy.log paste.log)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Homes of their own: neither side touches the user's settings.
mkdir -p "$work/copy/.config" "$work/paste/.config"

HOME="$work/copy" XDG_CONFIG_HOME="$work/copy/.config" "$peer" copy > "$work/copy.log" 2>&1 &
copy_pid=$!

copied() { grep -q '^copied' "$work/copy.log"; }
wait_for 300 copied || fail "the copying side did not copy within 30 s"
kill -0 "$copy_pid" 2> /dev/null || fail "the copying side ended before the paste"

HOME="$work/paste" XDG_CONFIG_HOME="$work/paste/.config" "$peer" paste > "$work/paste.log" 2>&1
status=$?
[[ "$status" -eq 0 ]] || fail "the pasting side failed (status $status)"
grep -q '^pasted 128 of 128 cells' "$work/paste.log" || fail "not all 128 cells arrived"

echo "PASS: $(head -n 1 "$work/copy.log"); $(grep '^pasted' "$work/paste.log")"
exit 0
