#!/usr/bin/env bash
# The team's own mutation check of the journeys. Not part of CI: run it by hand after a change to the
# journeys or to the wiring they walk through (about 45 minutes for the faults of tests/mutations on
# two cores).
#
# Each file tests/mutations/*.mut plants one wiring fault (a request never sent, an answer not
# handled, a text never set, a start-up slot connected to nothing, an opener with no caller, a first
# request a screen would make again later, a live update disconnected: the answer or push that
# redraws a screen while it shows no longer reaches it, which only a journey that reads the screen
# where it stands, with no navigation in between, sees). For each one the check makes sure the snippet of today's
# code occurs exactly once in its file (else the mutation is STALE and the check goes on), plants the
# fault, builds journeys_tests, runs the journeys the mutation names and records CAUGHT (a journey
# failed, or did not end in time) or MISSED (all passed). NOBUILD means the planted fault does not
# compile: mend the mutation. The file is put back whatever happens (a trap), with a fresh mtime so
# that the next build compiles it again; at the end the tree is rebuilt clean and must show no diff.
#
# Usage: scripts/mutation-check.sh [build-dir] [name-filter]
#   build-dir     default build/ci (MUTATION_BUILD_DIR), an existing configured build
#   name-filter   only the mutations whose file name matches this extended regular expression (MUTATION_ONLY)
#   MUTATION_LOGS where the build and journey logs go (default <build-dir>/mutation-logs)
#   MUTATION_JOBS build parallelism (default 2); MUTATION_TIMEOUT seconds per journey run (default 900);
#   MUTATION_RUNS mutants whose journeys run at a time, each on its own copy of the program, while the
#   next one builds (default 2)
# Pin it as every build here is pinned: taskset -c 2-7 nice scripts/mutation-check.sh
#
# A mutation file:
#   file: im/chat/ConversationCompose.cpp
#   kind: request never sent
#   subsystem: im/chat
#   journeys: ChatJourney.*:GroupJourney.*
#   what: the chat stores the line but never hands it to the service
#   --- code
#   <the exact lines of today's code>
#   --- fault
#   <what replaces them>
#   --- end
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=${1:-${MUTATION_BUILD_DIR:-build/ci}}
only=${2:-${MUTATION_ONLY:-}}
jobs=${MUTATION_JOBS:-2}
limit=${MUTATION_TIMEOUT:-900}
runs=${MUTATION_RUNS:-2}
journeys="$build/tests/journeys/journeys_tests"
work=$(mktemp -d)
logs=${MUTATION_LOGS:-$build/mutation-logs}
mkdir -p "$logs"

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  echo "mutation-check: $build is not a configured build folder" >&2
  exit 2
fi
if ! git diff --quiet; then
  echo "mutation-check: the tree has changes of its own; commit or stash them first" >&2
  exit 2
fi

# The file under mutation and its saved text; the trap puts it back.
current=
restore() {
  if [ -n "$current" ] && [ -f "$work/saved" ]; then
    cat "$work/saved" >"$current"  # new content, new mtime: the next build compiles it again
    touch "$current"
    current=
  fi
}
trap 'restore; rm -rf "$work"' EXIT
trap 'restore; kill $(jobs -p) 2>/dev/null; exit 130' INT TERM

# Parses one mutation file into $work/{file,kind,subsystem,journeys,what,code,fault}.
parse() {
  python3 - "$1" "$work" <<'PY'
import sys, pathlib
src, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
head, blocks, name = {}, {}, None
for line in src.read_text(encoding="utf-8").split("\n"):
    if line.startswith("--- "):
        name = line[4:].strip()
        if name == "end":
            break
        blocks[name] = []
        continue
    if name is None:
        if ":" in line:
            key, value = line.split(":", 1)
            head[key.strip()] = value.strip()
    else:
        blocks[name].append(line)
for key in ("file", "kind", "subsystem", "journeys", "what"):
    (out / key).write_text(head.get(key, ""), encoding="utf-8")
for key in ("code", "fault"):
    (out / key).write_text("\n".join(blocks.get(key, [])), encoding="utf-8")
missing = [k for k in ("file", "journeys") if not head.get(k)] + [k for k in ("code", "fault") if k not in blocks]
sys.exit(1 if missing else 0)
PY
}

# Replaces the code by the fault in the file when the code occurs exactly once; prints the count.
plant() {
  python3 - "$1" "$work/code" "$work/fault" <<'PY'
import sys, pathlib
target = pathlib.Path(sys.argv[1])
code = pathlib.Path(sys.argv[2]).read_text(encoding="utf-8")
fault = pathlib.Path(sys.argv[3]).read_text(encoding="utf-8")
text = target.read_text(encoding="utf-8")
count = text.count(code) if code else 0
print(count)
if count == 1:
    target.write_text(text.replace(code, fault), encoding="utf-8")
PY
}

order=()
bad=0
started=$(date +%s)
mkdir -p "$work/result" "$work/bin"
note() { printf '%s\n' "$2" >"$work/result/$1"; }

# Runs the named journeys of one mutant (its own copy of the program) and notes the outcome.
judge() {
  local name=$1 filter=$2 t0=$3 rc failed result at
  timeout --signal=KILL "$limit" "$work/bin/$name" --gtest_filter="$filter" >"$logs/$name.run.log" 2>&1
  rc=$?
  rm -f "$work/bin/$name"
  if [ "$rc" -eq 0 ]; then
    result="MISSED"
  else
    failed=$(grep -o '^\[  FAILED  \] [A-Za-z]*Journey\.[A-Za-z0-9_]*' "$logs/$name.run.log" | sed 's/^\[  FAILED  \] //' | sort -u | paste -sd, -)
    [ "$rc" -eq 137 ] && failed="${failed:+$failed, }timed out"
    # Where the first journey failed: the step that noticed the fault.
    at=$(grep -o '[A-Za-z]*Journey_test\.cpp:[0-9]*' "$logs/$name.run.log" | head -1)
    result="CAUGHT by ${failed:-exit $rc}${at:+ at $at}"
  fi
  note "$name" "$result ($(($(date +%s) - t0)) s)"
  echo "   $name: $result" >&2
}

for mutation in tests/mutations/*.mut; do
  name=$(basename "$mutation" .mut)
  [ -n "$only" ] && ! [[ "$name" =~ $only ]] && continue
  order+=("$name")
  if ! parse "$mutation"; then
    printf '?\n?\n-\n' >"$work/head.$name"
    note "$name" "STALE (unreadable)"
    continue
  fi
  file=$(cat "$work/file")
  filter=$(cat "$work/journeys")
  printf '%s\n%s\n%s\n' "$(cat "$work/kind")" "$(cat "$work/subsystem")" "$filter" >"$work/head.$name"
  if [ ! -f "$file" ]; then
    note "$name" "STALE (no $file)"
    continue
  fi
  cp "$file" "$work/saved"
  current=$file
  count=$(plant "$file")
  if [ "$count" != 1 ]; then
    restore
    note "$name" "STALE (snippet found $count times)"
    continue
  fi
  t0=$(date +%s)
  echo "== $name: $(cat "$work/what")" >&2
  if ! cmake --build "$build" -j"$jobs" --target journeys_tests >"$logs/$name.build.log" 2>&1; then
    restore
    note "$name" "NOBUILD (see $logs/$name.build.log)"
    continue
  fi
  cp "$journeys" "$work/bin/$name"
  restore
  # The journeys of this mutant run while the next one builds (at most $runs at a time).
  while [ "$(jobs -rp | wc -l)" -ge "$runs" ]; do wait -n; done
  judge "$name" "$filter" "$t0" &
done
wait
# The clean tree, built again.
echo "== rebuilding the clean tree" >&2
cmake --build "$build" -j"$jobs" --target journeys_tests >"$logs/clean.build.log" 2>&1 || {
  echo "mutation-check: the clean tree does not build (see $logs/clean.build.log)" >&2
  bad=$((bad + 1))
}
if ! git diff --quiet; then
  echo "mutation-check: the tree is left changed:" >&2
  git diff --stat >&2
  bad=$((bad + 1))
fi

printf '\n%-34s | %-30s | %-18s | %s\n' "mutation" "kind" "subsystem" "result"
printf '%s\n' "-----------------------------------+--------------------------------+--------------------+---------------------------------------"
for name in "${order[@]}"; do
  { read -r kind; read -r subsystem; } <"$work/head.$name"
  result=$(cat "$work/result/$name" 2>/dev/null || echo "NOT RUN")
  [[ "$result" == CAUGHT* ]] || bad=$((bad + 1))
  printf '%-34s | %-30s | %-18s | %s\n' "$name" "$kind" "$subsystem" "$result"
done
echo
echo "total $(($(date +%s) - started)) s; logs in $logs"
[ "$bad" -eq 0 ]
