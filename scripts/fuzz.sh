#!/usr/bin/env bash
# Fuzzes every libFuzzer target of fuzz/ for a while, from its committed seeds: the run before an
# issue that touches a decoder or a parser is resolved (not part of CI, which replays the seeds only).
#   scripts/fuzz.sh [seconds per target, default 300] [regular expression of the targets' names]
# Builds the "fuzz" preset (clang, AddressSanitizer and UndefinedBehaviorSanitizer), replays every
# seed corpus once, then runs the targets a few at a time (ZORVA_FUZZ_JOBS, default half the cores)
# at a lower priority. What a target learns goes to build/fuzz/corpora/<target>/ (kept for the next
# run, the committed seeds stay as they are); an input that fails is saved as
# build/fuzz/findings/<target>-crash-... (or -leak-, -timeout-, -oom-). Ends with one line per
# target: how long it ran, how many inputs, clean or what it found; fails when any target found one.
# ZORVA_FUZZ_SKIP_BUILD=1 fuzzes what is built as it stands (no build, no replay of the seeds).
# A finding becomes a seed of its target once mended (fuzz/<dir>/<name>_corpus/).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
pattern=${2:-.}
jobs=${ZORVA_FUZZ_JOBS:-$(( $(nproc) > 1 ? $(nproc) / 2 : 1 ))}

if [ "${ZORVA_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  scripts/install-deps.sh
  cmake --preset fuzz >/dev/null
  cmake --build build/fuzz -j "$(nproc)"
  ctest --test-dir build/fuzz -j "$(nproc)" --output-on-failure -R "$pattern"
fi

mkdir -p build/fuzz/corpora build/fuzz/findings build/fuzz/logs
mapfile -t targets < <(find build/fuzz/fuzz -type f -name '*_fuzz' -perm -u+x | sort | grep -E "$pattern")
[ "${#targets[@]}" -gt 0 ] || { echo "fuzz: no target matches $pattern"; exit 1; }

# One target: its seeds are the corpus folder beside its source, found by name.
fuzz_one() {
  local binary=$1 seconds=$2 name seeds
  name=$(basename "$binary")
  seeds=$(find fuzz -type d -name "${name%_fuzz}_corpus" | head -n 1)
  mkdir -p "build/fuzz/corpora/$name"
  local started=$SECONDS status=0
  # -timeout: one input running this long is a hang; -rss_limit_mb: the targets' own caps are far below.
  nice -n 10 "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" \
    "build/fuzz/corpora/$name" ${seeds:+"$seeds"} >"build/fuzz/logs/$name.log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/logs/$name.log" | tail -n 1)
  if [ "$status" = 0 ]; then
    echo "$name: clean for $((SECONDS - started)) s, ${runs:-?} inputs"
  else
    echo "$name: FOUND after $((SECONDS - started)) s: $(grep -m 1 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "build/fuzz/logs/$name.log" || echo "exit $status"); see build/fuzz/logs/$name.log"
  fi
  return "$status"
}
export -f fuzz_one

echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at a time"
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1" "$2"' _ {} "$seconds" |
  tee build/fuzz/logs/summary.txt || status=$?
if ls build/fuzz/findings/* >/dev/null 2>&1; then
  echo "findings (build/fuzz/findings/):"
  ls -1 build/fuzz/findings/
fi
exit "$status"
