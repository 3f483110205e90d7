#!/usr/bin/env bash
# Builds the fuzz targets with clang into a folder of their own and runs each in
# turn, seeded from fuzz/corpus/. Exits non-zero on a crash.
#   fuzz/run.sh [build-dir]        (default: build-fuzz/ at the top of the repository)
#
# Settings (environment):
#   FUZZ_RUNS     inputs per target and worker (default 20000, or no bound when
#                 FUZZ_SECONDS is given)
#   FUZZ_SECONDS  time limit per target, in seconds (default: none)
#   FUZZ_WORKERS  fuzz processes per target, run side by side (default 1)
#   FUZZ_TARGETS  the targets to run (default "kitxml dawtext")
#   JOBS          build parallelism (default 4)
#
# The default is the short bounded run the test script makes. A longer campaign,
# for example before finishing a change to a reader of outside text:
#   FUZZ_SECONDS=1200 FUZZ_WORKERS=3 nice -n 10 fuzz/run.sh
# runs each target for 20 minutes with three workers (one target after the other).
# New inputs collect in <build-dir>/corpus-<target>/ and carry over to the next run;
# a crashing input lands in <build-dir>/artifacts-<target>/ and each worker's output
# in <build-dir>/logs-<target>/. Reduce a crash with
#   <build-dir>/fuzz_<target> -minimize_crash=1 -max_total_time=60 <input>
# then add the reduced input to fuzz/corpus/<target>/ (as regress-<what>) with a test.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
BUILD="$(mkdir -p "${1:-$ROOT/build-fuzz}" && cd "${1:-$ROOT/build-fuzz}" && pwd)"
SECONDS_LIMIT="${FUZZ_SECONDS:-}"
WORKERS="${FUZZ_WORKERS:-1}"
TARGETS="${FUZZ_TARGETS:-kitxml dawtext}"
JOBS="${JOBS:-4}"

if [ -n "$SECONDS_LIMIT" ]; then
    RUNS="${FUZZ_RUNS:--1}"
else
    RUNS="${FUZZ_RUNS:-20000}"
fi

for n in "$WORKERS" ${SECONDS_LIMIT:+"$SECONDS_LIMIT"}; do
    if ! [[ "$n" =~ ^[1-9][0-9]*$ ]]; then
        echo "FUZZ_WORKERS and FUZZ_SECONDS must be positive whole numbers" >&2
        exit 2
    fi
done

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$HERE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}"
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
for target in $TARGETS; do
    binary="$BUILD/fuzz_$target"
    if [ ! -x "$binary" ]; then
        echo "no fuzz target '$target'" >&2
        status=1
        continue
    fi

    # New inputs go into a scratch folder, never into the committed corpus.
    scratch="$BUILD/corpus-$target"
    artifacts="$BUILD/artifacts-$target/"
    mkdir -p "$scratch" "$artifacts"

    args=(-runs="$RUNS" -max_len=16384 -timeout=20 -rss_limit_mb=2048
          -artifact_prefix="$artifacts" -print_final_stats=1)
    [ -n "$SECONDS_LIMIT" ] && args+=(-max_total_time="$SECONDS_LIMIT")

    limit="$RUNS inputs"
    [ "$RUNS" = "-1" ] && limit="no input bound"
    [ -n "$SECONDS_LIMIT" ] && limit="$limit, ${SECONDS_LIMIT}s"
    echo "== fuzz_$target: $limit, $WORKERS worker(s)"

    if [ "$WORKERS" -eq 1 ]; then
        if ! "$binary" "${args[@]}" "$scratch" "$HERE/corpus/$target"; then
            echo "fuzz_$target FAILED; the input is in $artifacts" >&2
            status=1
        fi
    else
        # Each worker writes fuzz-<n>.log into the folder it starts in (the parent
        # repeats them all, so its own output goes to a file too); -reload lets the
        # workers pick up what the others add to the shared scratch corpus.
        logs="$BUILD/logs-$target"
        rm -rf "$logs"
        mkdir -p "$logs"
        if ! (cd "$logs" && "$binary" "${args[@]}" -jobs="$WORKERS" -workers="$WORKERS" -reload=1 \
                  "$scratch" "$HERE/corpus/$target" >"$logs/all.log" 2>&1); then
            echo "fuzz_$target FAILED; the input is in $artifacts, the workers' output in $logs" >&2
            grep -h -A3 -E "^==[0-9]+==|invariant broken|SUMMARY" "$logs"/fuzz-*.log >&2 || true
            status=1
        fi
        for log in "$logs"/fuzz-*.log; do
            echo "$(basename "$log"): $(grep -h -E "^(Done|stat::new_units_added|stat::peak_rss_mb)" "$log" | tr -s ' \n' ' ')"
        done
    fi
done

exit $status
