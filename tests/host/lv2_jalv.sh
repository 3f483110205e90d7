#!/usr/bin/env bash
# Loads the built LV2 bundle into the console host jalv on a JACK server of its own (dummy driver)
# and checks what a host sees: instantiation, a MIDI input, 32 audio outputs, the 68 parameters,
# a few seconds of running, and a clean exit once its input is closed.
#
# Usage: lv2_jalv.sh <folder of Trovalin.lv2, or the bundle itself>
set -u

URI="https://ostrelwerk.invalid/plugins/trovalin"
bundle_arg="${1:?usage: lv2_jalv.sh <LV2 folder>}"

if [[ "$bundle_arg" == *.lv2 || "$bundle_arg" == *.lv2/ ]]; then
    lv2_dir="$(cd "$bundle_arg/.." && pwd)"
else
    lv2_dir="$(cd "$bundle_arg" && pwd)"
fi
if [[ ! -f "$lv2_dir/Trovalin.lv2/manifest.ttl" ]]; then
    echo "FAIL: no Trovalin.lv2 bundle in $lv2_dir" >&2
    exit 1
fi
for tool in jackd jalv jack_lsp jack_wait stdbuf; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

work="$(mktemp -d /tmp/trovalin-jalv-XXXXXX)"
server="trovalin-test-$$-$RANDOM"
client="trovalin$$"
export JACK_DEFAULT_SERVER="$server"
export JACK_NO_AUDIO_RESERVATION=1
export LV2_PATH="$lv2_dir"

jackd_pid=""
jalv_pid=""

cleanup() {
    exec 3>&- 2> /dev/null
    # jalv first: a JACK server stopped under a client leaves both waiting for each other.
    if [[ -n "$jalv_pid" ]] && kill -0 "$jalv_pid" 2> /dev/null; then
        kill -KILL "$jalv_pid" 2> /dev/null
        wait "$jalv_pid" 2> /dev/null
    fi
    if [[ -n "$jackd_pid" ]] && kill -0 "$jackd_pid" 2> /dev/null; then
        kill -TERM "$jackd_pid" 2> /dev/null
        for _ in $(seq 50); do kill -0 "$jackd_pid" 2> /dev/null || break; sleep 0.1; done
        kill -KILL "$jackd_pid" 2> /dev/null
        wait "$jackd_pid" 2> /dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail_logs=(jackd.log jalv.out jalv.err)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# --- the JACK server ----------------------------------------------------------------------------
jackd -n "$server" -r -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
timeout 15 jack_wait -s "$server" -w -t 10 > /dev/null 2>&1 || fail "the JACK server did not start"

# --- jalv, its input held open through a fifo ----------------------------------------------------
mkfifo "$work/in"
exec 3<> "$work/in"
stdbuf -oL -eL jalv -n "$client" -x "$URI" < "$work/in" > "$work/jalv.out" 2> "$work/jalv.err" 3>&- &
jalv_pid=$!

ports_up() { [[ "$(jack_lsp 2> /dev/null | grep -c "^$client:")" -ge 33 ]]; }
wait_for 300 ports_up || fail "jalv did not register the plug-in's ports within 30 s"
kill -0 "$jalv_pid" 2> /dev/null || fail "jalv exited early"

# Ports: one MIDI input, 32 audio outputs.
jack_lsp -p -t 2> /dev/null > "$work/ports.txt"
# jack_lsp -p -t prints each port name flush left, then its properties and type indented.
count_ports() { # <type word> <direction>
    awk -v c="$client:" -v type="$1" -v dir="$2" '
        /^[^ \t]/ { mine = index($0, c) == 1; props = ""; next }
        /properties:/ { props = $0; next }
        mine && $0 ~ type && props ~ dir { n++ }
        END { print n + 0 }' "$work/ports.txt"
}
midi_in=$(count_ports midi input)
audio_out=$(count_ports audio output)
[[ "$midi_in" -ge 1 ]] || fail "no MIDI input port (ports: $(grep -c "^$client:" "$work/ports.txt"))"
[[ "$audio_out" -eq 32 ]] || fail "expected 32 audio outputs, found $audio_out"

# Parameters: jalv's "controls" command lists the plug-in's patch parameters, one "name = value"
# line each (the first one behind the prompt).
echo "controls" >&3
count_params() { grep -oE '[A-Za-z0-9_]+ = [-0-9.e+]+' "$work/jalv.out" | sed -E 's/ = .*//' | sort -u | wc -l; }
params_listed() { [[ "$(count_params)" -ge 68 ]]; }
wait_for 100 params_listed || true
for key in delayTime d1On hallDecay limiter volume irLevel; do
    grep -qE "(^|[^A-Za-z0-9])(> )?[A-Za-z0-9]*_?$key = " "$work/jalv.out" \
        || fail "parameter $key is not among jalv's controls"
done
listed=$(count_params)
[[ "$listed" -eq 68 ]] || fail "jalv lists $listed parameters, expected 68"

# A few seconds of running.
sleep 3
kill -0 "$jalv_pid" 2> /dev/null || fail "jalv died while running"

# Debian's JACK 1.9.21 deadlocks when a client whose ports carry metadata (jalv sets pretty names)
# closes: the server notifies the closing client about each removed property and waits for an
# answer that never comes. Dropping the metadata while everything still runs avoids it.
timeout 10 jack_property -D > /dev/null 2>&1 || true

# Closing the input ends jalv; SIGTERM once if it lingers; exit status 0 required.
exec 3>&-
stopped() { ! kill -0 "$jalv_pid" 2> /dev/null; }
if ! wait_for 20 stopped; then
    kill -TERM "$jalv_pid" 2> /dev/null
    wait_for 100 stopped || fail "jalv did not exit within 10 s of SIGTERM"
fi
wait "$jalv_pid"
status=$?
jalv_pid=""
[[ "$status" -eq 0 ]] || fail "jalv exited with status $status"

echo "PASS: jalv ran Trovalin ($audio_out audio outputs, $midi_in MIDI input, $listed parameters)"
exit 0
