#!/usr/bin/env bash
# clang-tidy over the program's own code: the libraries and the program (platform/ to app/), with the
# checks of .clang-tidy, every finding an error. The generated protocol code, the local peers and
# tools (tools/), the tests and what lies under build/ are left out. Run by scripts/test.sh; by hand:
# scripts/tidy.sh [jobs]. ZORVA_TIDY_CONFIG=<file> runs another check list over the same files.
#
# It reads the compile database of its own configuration (the "tidy" preset: clang, no precompiled
# headers, which clang-tidy cannot load) and checks each target's unity batches joined into one unit
# (scripts/tidy-run.py): most of clang-tidy's time per unit is the shared headers, parsed and walked by
# every check's matchers, so a target pays for them once: one batch of 16 sources took 37 s of CPU,
# about 25 minutes for the 41 batches, against 7.5 minutes for the 16 units (the same checks).
# A source a unit includes is checked as a header of the unit, so the header filter names our
# folders; the units themselves hold only includes.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${1:-$(nproc)}
config=${ZORVA_TIDY_CONFIG:-.clang-tidy}
root=$PWD
start=$SECONDS

cmake --preset tidy >/dev/null
# The sources include the generated protocol headers: generate them (only them, nothing is compiled).
mapfile -t generated < <(ninja -C build/tidy -t targets all | sed -n 's/^\(generated\/[^:]*\.pb\.[hc]c*\): .*/\1/p')
ninja -C build/tidy "${generated[@]}" >/dev/null

libraries='platform|foundation|protocol|store|service|media|widgets|channel|im|recordings|app'
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# Each target's batches are checked as one unit (scripts/tidy-run.py): a target's headers once.
python3 scripts/tidy-run.py build/tidy "$jobs" "$config" "^$root/($libraries)/" \
  "^$root/(build/tidy/)?($libraries)/" >"$log" 2>&1 || status=$?
units=$(grep -c "^clang-tidy-16 " "$log" || true)
[ "$units" -gt 0 ] || { cat "$log"; echo "tidy: no sources found in build/tidy/compile_commands.json"; exit 1; }
# What it found, without the summary lines of the headers it left alone.
grep -v -E "^(Suppressed [0-9]+ warnings|Use -header-filter=|[0-9]+ warnings? (and [0-9]+ errors? )?generated\.|Enabled checks:|Running clang-tidy)" "$log" |
  grep -v -E '^(clang-tidy-16|/usr/bin/clang-tidy-16) ' || true
findings=$(grep -c -E "(warning|error): .* \[[a-z0-9.,-]+\]$" "$log" || true)
echo "clang-tidy took $((SECONDS - start)) s on $jobs jobs over $units units: $findings findings"
[ "$status" = 0 ] && [ "$findings" = 0 ]
