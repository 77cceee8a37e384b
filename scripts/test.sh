#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test. Prints how long the build and the tests took.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

start=$SECONDS
cmake --preset ci >/dev/null
cmake --build build/ci -j "$jobs"
build_time=$((SECONDS - start))
echo "build took $(minutes "$build_time") on $jobs cores"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
start=$SECONDS
status=0
ctest --test-dir build/ci -j "$jobs" --output-on-failure --timeout 300 "$@" || status=$?
echo "tests took $(minutes $((SECONDS - start))) on $jobs cores (build took $(minutes "$build_time"))"
exit "$status"
