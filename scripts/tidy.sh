#!/usr/bin/env bash
# clang-tidy over the program's own code: the libraries and the program (platform/ to app/), with the
# checks of .clang-tidy, every finding an error. The generated protocol code, the local peers and
# tools (tools/), the tests and what lies under build/ are left out. Run by scripts/test.sh; by hand:
# scripts/tidy.sh [jobs]. ZORVA_TIDY_CONFIG=<file> runs another check list over the same files.
#
# It reads the compile database of its own configuration (the "tidy" preset: clang, no precompiled
# headers, which clang-tidy cannot load) and runs over the unity batches there: each batch's shared
# headers are parsed once, as its compile does, instead of once per source (a third of the time).
# A source a batch includes is checked as a header of the batch, so the header filter names our
# folders; the batches themselves hold only includes.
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
mapfile -t files < <(python3 - "$root" "$libraries" <<'PY'
import json, re, sys
root, libraries = sys.argv[1], sys.argv[2]
ours = re.compile(r"^%s/(build/tidy/)?(%s)/" % (re.escape(root), libraries))
for entry in json.load(open(root + "/build/tidy/compile_commands.json")):
    name = entry["file"]
    if ours.match(name) and not name.endswith(".pb.cc"):
        print(name)
PY
)
[ "${#files[@]}" -gt 0 ] || { echo "tidy: no sources found in build/tidy/compile_commands.json"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy-16 -quiet -p build/tidy -j "$jobs" -config-file="$config" \
  -header-filter="^$root/($libraries)/" "${files[@]}" >"$log" 2>&1 || status=$?
# What it found, without the summary lines of the headers it left alone.
grep -v -E "^(Suppressed [0-9]+ warnings|Use -header-filter=|[0-9]+ warnings? (and [0-9]+ errors? )?generated\.|Enabled checks:|Running clang-tidy)" "$log" |
  grep -v -E '^(clang-tidy-16|/usr/bin/clang-tidy-16) ' || true
findings=$(grep -c -E "(warning|error): .* \[[a-z0-9.,-]+\]$" "$log" || true)
echo "clang-tidy took $((SECONDS - start)) s on $jobs jobs over ${#files[@]} unity batches: $findings findings"
[ "$status" = 0 ] && [ "$findings" = 0 ]
