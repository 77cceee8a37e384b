#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test; then builds the race tests, the journeys and the
# program with ThreadSanitizer (built beside the tests) and runs the race tests, the canary of its
# suppression file, the room's and the chat's journeys, and the program's directory
# fetch and headless run (ZORVA_SKIP_TSAN=1 leaves that out); builds the program as the run command
# does (the system's compiler, GCC on Debian, with the release flags) and runs the journeys and the
# program's own tests against that build (ZORVA_SKIP_RELEASE=1 leaves that out); and runs clang-tidy
# over the program's code (scripts/tidy.sh; ZORVA_SKIP_TIDY=1 leaves that out).
# Prints how long the build, the tests and each further step took.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)
minutes() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

# The ThreadSanitizer build (below) does not always wait for the tests (ZORVA_TSAN_BESIDE chooses: 0
# after them, 1 beside them at a lower priority).
# - Up to 4 cores: beside the tests, at nice 10. They wait on sockets and clocks for part of their
#   time, which the build fills (2 cores: it ended within the tests' 12 min instead of adding about
#   6 minutes after them).
# - More cores: after the tests. Beside them at nice 10 it slowed them by more than it took alone
#   (8 cores: tests 4 min 49 s alone, 8 min 03 s beside it, against the build's 2 minutes alone);
#   started with the test build in the idle scheduling class, it still slowed that build from 4 min
#   13 s to 7 min 49 s (compilers share caches and memory bandwidth, not only cores). The tests'
#   throughput stops growing at about 5 at a time, yet the build on the other 3 cores did not fit
#   there either: the tests took 326 s instead of 218 s and the build 349 s (313 s one after the
#   other): starting processes and touching fresh memory is what both wait on here. With a process
#   per test suite instead of per case, still so: tests 1 min 38 s alone and 3 min 09 s beside it,
#   the whole run 5 min 40 s against 6 min 21 s.
tsan_pid=
tsan_mode=${ZORVA_TSAN_BESIDE:-$([ "$jobs" -le 4 ] && echo 1 || echo 0)}
[ "${ZORVA_SKIP_TSAN:-0}" != 1 ] || tsan_mode=skip
build_log=$(mktemp)
tsan_log=$(mktemp)
tsan_configure_log=$(mktemp)
# The ThreadSanitizer build is configured beside the test build's configuration and build (some 10 s
# on one core), so that its step after the tests does not wait for that.
tsan_configure_pid=
if [ "$tsan_mode" != skip ]; then
  cmake --preset tsan >"$tsan_configure_log" 2>&1 &
  tsan_configure_pid=$!
fi
# The release build with the tests: what `scripts/run.sh` builds (the system's compiler, which is not
# the test build's clang and evaluates, for one, a call's arguments in another order), so that the
# journeys and the program's runs also try the program a person starts. Only the program, the
# journeys and the application's tests are built there, and every target of the release preset
# (zorva_release_targets: the program, the tools and the benchmarks, which share the program's
# objects), so that none stops building unseen. Configured beside the test build too.
release_mode=on
[ "${ZORVA_SKIP_RELEASE:-0}" != 1 ] || release_mode=skip
release_pid=
release_log=$(mktemp)
release_configure_log=$(mktemp)
tidy_pid=
tidy_log=$(mktemp)
stop_tidy() { [ -z "$tidy_pid" ] || kill -- "-$tidy_pid" 2>/dev/null || true; }
# Whatever way the script ends, no step it started goes on running.
finish() {
  stop_tsan
  stop_release
  stop_tidy
  rm -f "$build_log" "$tsan_log" "$tsan_configure_log" "$release_log" "$release_configure_log" "$tidy_log"
}
trap finish EXIT
release_configure_pid=
if [ "$release_mode" != skip ]; then
  cmake --preset release-tests >"$release_configure_log" 2>&1 &
  release_configure_pid=$!
fi
release_configured() {
  [ -n "$release_configure_pid" ] || return 0
  local status=0
  wait "$release_configure_pid" || status=$?
  release_configure_pid=
  [ "$status" = 0 ] || cat "$release_configure_log"
  return "$status"
}
# Started with the ThreadSanitizer build (beside the tests or after them, as that one), at the same time.
start_release() {
  release_start=$SECONDS
  release_configured
  setsid $1 cmake --build build/release-tests -j "$jobs" \
    --target zorva journeys_tests journeys_world_coverage app_tests zorva_release_targets >"$release_log" 2>&1 &
  release_pid=$!
}
stop_release() { [ -z "$release_pid" ] || kill -- "-$release_pid" 2>/dev/null || true; }
# Waits for that configuration; on failure shows what it said.
tsan_configured() {
  [ -n "$tsan_configure_pid" ] || return 0
  local status=0
  wait "$tsan_configure_pid" || status=$?
  tsan_configure_pid=
  [ "$status" = 0 ] || cat "$tsan_configure_log"
  return "$status"
}
start_tsan() {
  tsan_start=$SECONDS
  tsan_configured
  # In a session of its own, so that a failed test run stops the whole build.
  setsid $1 cmake --build build/tsan -j "$jobs" --target media_race_tests journeys_tests zorva tsan_canary >"$tsan_log" 2>&1 &
  tsan_pid=$!
}
stop_tsan() { [ -z "$tsan_pid" ] || kill -- "-$tsan_pid" 2>/dev/null || true; }

start=$SECONDS
build_status=0
{ cmake --preset ci >/dev/null && cmake --build build/ci -j "$jobs"; } 2>&1 | tee "$build_log" || build_status=$?
if [ "$build_status" != 0 ]; then
  stop_tsan
  exit "$build_status"
fi
build_time=$((SECONDS - start))
echo "build took $(minutes "$build_time") on $jobs cores"
# A unity batch the launcher had to split (two files' anonymous-namespace or static names clash)
# costs a second compile of its headers: name the files so that the clash gets renamed.
split=$(grep -c "^unity-compile: .* split into" "$build_log" || true)
if [ "$split" -gt 0 ]; then
  echo "warning: $split unity batches split, each compiled more than once; rename the clashing names they show:"
  grep "^unity-compile: .* split into" "$build_log" | sed 's/^/  /'
fi
[ "$tsan_mode" != 1 ] || start_tsan "nice -n 10"
[ "$tsan_mode" != 1 ] || [ "$release_mode" = skip ] || start_release "nice -n 10"
# clang-tidy needs nothing the other steps build. Up to 4 cores it starts here too, below the two
# builds (nice 19 against their 10): every step is then short of cores, and tidy is the work that
# fills whatever the runs waiting on sockets and clocks leave (the tests now, the ThreadSanitizer
# runs and the release tests later), instead of running alone at the end. On more cores it starts
# after the tests (below), as the builds do.
start_tidy() {
  tidy_start=$SECONDS
  setsid nice -n "$1" scripts/tidy.sh "$jobs" >"$tidy_log" 2>&1 &
  tidy_pid=$!
}
[ "$tsan_mode" != 1 ] || [ "${ZORVA_SKIP_TIDY:-0}" = 1 ] || start_tidy 19

# CTest starts the costliest tests first when it has their times from an earlier run. A clean clone
# has none, and the longest tests (the program's own runs, 6 to 10 s each, registered last) started
# last and ran nearly alone at the end: tests/ctest-costs.txt (the tests of 2 s or more in a full run,
# in CTest's own format) seeds those times where the build has none yet.
costs=build/ci/Testing/Temporary/CTestCostData.txt
[ -e "$costs" ] || { mkdir -p "$(dirname "$costs")" && cp tests/ctest-costs.txt "$costs"; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
start=$SECONDS
status=0
ctest --test-dir build/ci -j "$jobs" --output-on-failure --timeout 300 "$@" || status=$?
echo "tests took $(minutes $((SECONDS - start))) on $jobs cores (build took $(minutes "$build_time"))"
# CTest counts a GoogleTest program's suites (each runs its cases in one process): the cases they ran
# are counted from GoogleTest's own summaries in CTest's log.
awk '/^[0-9]+\/[0-9]+ Testing: /{tests++}
     /^\[==========\] [0-9]+ tests? from .* ran\./{suites++}
     /^\[  PASSED  \] [0-9]+ tests?\./{passed += $4}
     /^\[  SKIPPED \] [0-9]+ tests?,/{skipped += $4}
     /^\[  FAILED  \] [0-9]+ tests?,/{failed += $4}
     END {printf "test cases: %d passed, %d skipped, %d failed (GoogleTest cases of %d suites) and %d other tests\n",
                 passed, skipped, failed, suites, tests - suites}' build/ci/Testing/Temporary/LastTest.log || true
if [ "$status" != 0 ]; then
  stop_tsan
  stop_release
  exit "$status"
fi

# After the tests on more than 4 cores: the ThreadSanitizer and the release builds side by side, each
# filling the other's link tail.
if [ "$tsan_mode" != 1 ] && [ "$release_mode" != skip ]; then
  start_release ""
fi
# clang-tidy, at a lower priority beside the ThreadSanitizer and release steps below (their runs wait
# on sockets and clocks most of the time); its findings fail the run at the end.
if [ "${ZORVA_SKIP_TIDY:-0}" != 1 ] && [ -z "$tidy_pid" ]; then
  start_tidy 10
fi

# ThreadSanitizer: only the race tests and the program, whose headless run (sign-in, channel, voice
# both ways) exercises the threads of the service link, the store and the media engine.
if [ -n "$tsan_pid" ]; then
  start=$SECONDS
  tsan_status=0
  wait "$tsan_pid" || tsan_status=$?
  cat "$tsan_log"
  tsan_pid=
  [ "$tsan_status" = 0 ] || exit "$tsan_status"
  echo "ThreadSanitizer build took $(minutes $((SECONDS - tsan_start))) from its start beside the tests ($(minutes $((SECONDS - start))) after the tests)"
elif [ "$tsan_mode" != skip ]; then
  start=$SECONDS
  tsan_configured
  cmake --build build/tsan -j "$jobs" --target media_race_tests journeys_tests zorva tsan_canary
fi
if [ "$tsan_mode" != skip ]; then
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  # What Qt, the X libraries and cpp-httplib's shared library do inside themselves is not
  # instrumented and is left out (tests/tsan-libraries.supp); our own code is not.
  libraries="suppressions=$PWD/tests/tsan-libraries.supp"
  build/tsan/tests/media/media_race_tests --gtest_brief=1
  # The check of that file: two deliberate races of ours, one below Qt's event loop and one on a
  # QThread, must both be reported with it.
  canary=$(TSAN_OPTIONS="$TSAN_OPTIONS:$libraries:halt_on_error=0:exitcode=0" QT_QPA_PLATFORM=offscreen \
    build/tsan/tests/journeys/tsan_canary 2>&1 || true)
  if [ "$(grep -c '^WARNING: ThreadSanitizer: data race' <<<"$canary")" != 2 ]; then
    echo "$canary"
    echo "ThreadSanitizer: the suppression file hid a race of ours (tests/journeys/TsanCanary.cpp)"
    exit 1
  fi
  # The window in a room and in a chat: the room's threads (service link, store, media) and the
  # voice notes' while a person uses them.
  TSAN_OPTIONS="$TSAN_OPTIONS:$libraries" \
    build/tsan/tests/journeys/journeys_tests --gtest_brief=1 --gtest_filter='ChannelJourney.*:ChatJourney.*'
  tsan_home=$(mktemp -d)
  # The channel directory's fetch over HTTP from the embedded world's directory server.
  TSAN_OPTIONS="$TSAN_OPTIONS:$libraries" build/tsan/app/zorva --home "$tsan_home" --headless --directory |
    grep -E "^directory: recommended [1-9][0-9]* channels"
  TSAN_OPTIONS="$TSAN_OPTIONS:$libraries" build/tsan/app/zorva --home "$tsan_home" --headless --sound null |
    grep -E "^guest: joined .* [1-9][0-9]* echo frames played$"
  rm -rf "$tsan_home"
  echo "ThreadSanitizer step took $(minutes $((SECONDS - start))) after the tests"
fi

# The release build (the system's compiler): the journeys, the application's tests and the program's
# own runs against it.
if [ -n "$release_pid" ]; then
  start=$SECONDS
  release_status=0
  wait "$release_pid" || release_status=$?
  release_pid=
  # Its warnings too: the system's compiler warns where clang does not.
  grep -E "warning:|error:" "$release_log" || true
  if [ "$release_status" != 0 ]; then
    cat "$release_log"
    exit "$release_status"
  fi
  if grep -q "warning:" "$release_log"; then
    echo "release build: the system's compiler warned (above)"
    exit 1
  fi
  echo "release build (system compiler) took $(minutes $((SECONDS - release_start))) from its start ($(minutes $((SECONDS - start))) after the ThreadSanitizer step)"
  start=$SECONDS
  release_costs=build/release-tests/Testing/Temporary/CTestCostData.txt
  [ -e "$release_costs" ] || { mkdir -p "$(dirname "$release_costs")" && cp tests/ctest-costs.txt "$release_costs"; }
  # Only what was built: the other test programs are registered as "<program>_NOT_BUILT".
  release_status=0
  ctest --test-dir build/release-tests -j "$jobs" --output-on-failure --timeout 300 -E '_NOT_BUILT$|^UnityCompile' ||
    release_status=$?
  [ "$release_status" = 0 ] || exit "$release_status"
  echo "release tests took $(minutes $((SECONDS - start))) (the journeys, the application's tests and the program's runs)"
fi

if [ -n "$tidy_pid" ]; then
  tidy_status=0
  wait "$tidy_pid" || tidy_status=$?
  tidy_pid=
  cat "$tidy_log"
  [ "$tidy_status" = 0 ] || exit "$tidy_status"
  echo "clang-tidy step took $(minutes $((SECONDS - tidy_start))) from its start"
fi
