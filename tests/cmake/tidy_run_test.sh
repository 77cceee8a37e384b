#!/bin/sh
# tidy_run_test.sh <tidy-run.py>: clang-tidy's runner on small targets of its own. A target's unity
# batches are checked as one unit; sources that clash as one unit are checked apart, with a line that
# names them and without the clash's errors; a finding in a source that had to be split off is still
# reported; a real compile error is reported and fails the run.
set -u
runner=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

fail() {
  echo "FAIL [$case]: $*"
  failures=$((failures + 1))
}

cat >"$dir/config" <<'CFG'
Checks: '-*,bugprone-use-after-move'
WarningsAsErrors: '*'
CFG

# target <case> <batch>=<file>:<contents>...: writes the files, a CMake-style batch per batch name and
# the compile database over them, then runs the runner; its output is in $out, its status in $status.
target() {
  case=$1
  shift
  root="$dir/$case"
  mkdir -p "$root/src" "$root/build/lib/CMakeFiles/lib.dir/Unity"
  for spec in "$@"; do
    batch=${spec%%=*}
    rest=${spec#*=}
    name=${rest%%:*}
    printf '%s\n' "${rest#*:}" >"$root/src/$name"
    printf '#include "%s"\n' "$root/src/$name" >>"$root/build/lib/CMakeFiles/lib.dir/Unity/unity_${batch}_cxx.cxx"
  done
  {
    echo "["
    first=1
    for unity in "$root"/build/lib/CMakeFiles/lib.dir/Unity/unity_*_cxx.cxx; do
      [ "$first" = 1 ] || echo ","
      first=0
      printf '{"directory": "%s", "command": "clang++-16 -std=c++20 -o x.o -c %s", "file": "%s"}\n' \
        "$root/build" "$unity" "$unity"
    done
    echo "]"
  } >"$root/build/compile_commands.json"
  status=0
  out=$(python3 "$runner" "$root/build" 2 "$dir/config" "^$root/src/" "^$root/" 2>&1) || status=$?
}

target joined \
  "0=a.cpp:namespace { int one() { return 1; } } int a() { return one(); }" \
  "0=b.cpp:int b() { return 2; }" \
  "1=c.cpp:int c() { return 3; }"
[ "$status" = 0 ] || fail "status $status: $out"
[ "$(echo "$out" | grep -c '^clang-tidy-16 .*(3 sources of ')" = 1 ] || fail "not one unit of 3 sources: $out"

target clash \
  "0=a.cpp:namespace { int same() { return 1; } } int a() { return same(); }" \
  "0=b.cpp:int b() { return 2; }" \
  "1=c.cpp:#include <string>
#include <utility>
namespace { int same() { return 3; } }
int c() { std::string s = \"x\"; std::string t = std::move(s); return same() + static_cast<int>(s.size() + t.size()); }"
echo "$out" | grep -q '^tidy: .*clash as one unit (c.cpp)' || fail "no line naming the clashing source: $out"
echo "$out" | grep -q 'clang-diagnostic-error' && fail "the clash's errors were reported: $out"
echo "$out" | grep -q "c.cpp:.*'s' used after it was moved \[bugprone-use-after-move" ||
  fail "the finding in the split-off source was lost: $out"
[ "$status" != 0 ] || fail "a finding did not fail the run"

target broken \
  "0=a.cpp:int a() { return missing(); }"
echo "$out" | grep -q "a.cpp:.*error: .*missing.*\[clang-diagnostic-error\]" || fail "the compile error was not reported: $out"
[ "$status" != 0 ] || fail "a compile error did not fail the run"

[ "$failures" = 0 ] || exit 1
echo "tidy runner: all cases passed"
