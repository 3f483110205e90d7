#!/usr/bin/env bash
# Builds the fuzz targets with clang into a folder of their own and runs each for a
# bounded number of inputs, seeded from fuzz/corpus/. Exits non-zero on a crash.
#   fuzz/run.sh [build-dir]        (default: build-fuzz/ at the top of the repository)
# FUZZ_RUNS overrides the number of inputs per target.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
BUILD="${1:-$ROOT/build-fuzz}"
RUNS="${FUZZ_RUNS:-20000}"
JOBS="${JOBS:-4}"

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
for target in kitxml dawtext; do
    # New inputs go into a scratch folder, never into the committed corpus.
    scratch="$BUILD/corpus-$target"
    artifacts="$BUILD/artifacts-$target/"
    mkdir -p "$scratch" "$artifacts"
    echo "== fuzz_$target: $RUNS inputs"
    if ! "$BUILD/fuzz_$target" -runs="$RUNS" -max_len=16384 -timeout=20 -rss_limit_mb=2048 \
            -artifact_prefix="$artifacts" -print_final_stats=1 \
            "$scratch" "$HERE/corpus/$target"; then
        echo "fuzz_$target FAILED; the input is in $artifacts" >&2
        status=1
    fi
done

exit $status
