#!/usr/bin/env bash
# How much of the program the journeys run: builds the "coverage" preset (clang 16 with LLVM source
# coverage, build/coverage), runs every journey (each journey's process writes its own profile),
# merges the profiles and prints the share of the program's lines and functions they ran, then writes
# the program's functions they never ran, by file and demangled, to the file named as the first
# argument (default build/coverage/uncovered.txt). Not part of CI: a build of its own and a run of
# every journey, some minutes.
#   scripts/coverage.sh [list file]
#   scripts/coverage.sh --suite [list file]
# --suite: what the whole test suite runs (every test program, the journeys among them) instead of the
# journeys alone: builds every test program, runs every test, and lists the functions no test ran (default
# build/coverage/uncovered-suite.txt), with their reasons from docs/coverage-reasons/suite/. Only tools/,
# tests/ and the generated code are left out of that one: every other file has tests of its own.
# Then gives every function of the list its reason from docs/coverage-reasons/ (scripts/coverage-reasons.py:
# the list by reason beside the list file, "<list>.by-reason.md", and the functions with no reason yet).
#
# Left out of the figures and the list, as code the journeys are not the way to reach:
# - the codecs on generated tables (media/codecs/silk, media/codecs/aac): decoders tested with their
#   own table sets and fuzzers, whose branches follow the bit stream, not what a person does;
# - their wrappers (media/codecs/TableSetCodecs): the SILK and AAC codecs start only on a published
#   table set, which the program does not ship (data/codecs holds test sets, on which both codecs
#   report themselves unavailable and the engine never feeds them); their unit tests install sets;
# - the --screens pictures (app/screens/): the demonstration and picture screens of that mode;
# - the crash handler (app/CrashCapture): runs when the program crashes;
# - the headless modes (app/directory/HeadlessDirectory, app/upload/HeadlessUpload and the voice,
#   room, call and play runs of app/voice/ with the voice run's listener ChannelListener): the runs
#   without a window, tried by the program's own tests;
# - tools/ (the embedded world and the generators), tests/ and the generated protocol code.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=0
if [ "${1:-}" = --suite ]; then
  suite=1
  shift
fi
jobs=$(nproc)
left_out='/media/codecs/(silk|aac)/|/media/codecs/TableSetCodecs\.|/app/screens/|/app/CrashCapture\.|/app/directory/HeadlessDirectory\.|/app/upload/HeadlessUpload\.|/app/voice/(CallRun|ChannelVoiceRun|ChannelListener|RecordingPlayRun|RoomJoinRun)\.|/tools/|/tests/|/build/|\.pb\.(h|cc)$|^/usr/'

if [ "$suite" = 1 ]; then
  list=${1:-build/coverage/uncovered-suite.txt}
  left_out='/tools/|/tests/|/build/|\.pb\.(h|cc)$|^/usr/'
  profiles=build/coverage/suite-profiles
  profdata=build/coverage/suite.profdata
  reasons=docs/coverage-reasons/suite
  what="the test suite"
  target=all
else
  list=${1:-build/coverage/uncovered.txt}
  profiles=build/coverage/profiles
  profdata=build/coverage/journeys.profdata
  reasons=docs/coverage-reasons
  what="the journeys"
  target=journeys_tests
fi
# ZORVA_COVERAGE_REPORT_ONLY=1 reports on the profiles of the last run again, without building or running.
if [ "${ZORVA_COVERAGE_REPORT_ONLY:-0}" != 1 ]; then
  scripts/install-deps.sh
  cmake --preset coverage >/dev/null
  # The programs the build itself runs (the artwork generator) write profiles too: elsewhere.
  LLVM_PROFILE_FILE="$PWD/build/coverage/build-profiles/%p.profraw" cmake --build build/coverage -j "$jobs" --target "$target"

  rm -rf "$profiles"
  mkdir -p "$profiles"
  status=0
  if [ "$suite" = 1 ]; then
    # Every test; each process (the programs the tests start among them) writes its own profile.
    LLVM_PROFILE_FILE="$PWD/$profiles/test-%p.profraw" \
      ctest --test-dir build/coverage -E '_NOT_BUILT$' -j "$jobs" --timeout 900 --output-on-failure || status=$?
  else
    # Every journey; not the world-coverage check, a program of its own that runs no journey.
    LLVM_PROFILE_FILE="$PWD/$profiles/journey-%p.profraw" \
      ctest --test-dir build/coverage -R Journey -E '_NOT_BUILT$|^JourneysWorldCoverage$' -j "$jobs" --timeout 600 --output-on-failure || status=$?
  fi
  [ "$status" = 0 ] || echo "coverage: a test failed (above); the figures count what the tests ran all the same"
fi

llvm-profdata-16 merge -sparse "$profiles"/*.profraw -o "$profdata"
if [ "$suite" = 1 ]; then
  # Every program the build made (the test programs, the client, the tools the tests start).
  mapfile -t programs < <(find build/coverage -type f -executable -not -path '*/CMakeFiles/*' -not -name '*.so*' \
                          -not -name '*.sh' -not -name '*.py' | sort)
  binary=${programs[0]}
  objects=()
  for program in "${programs[@]:1}"; do objects+=(-object "$program"); done
else
  binary=build/coverage/tests/journeys/journeys_tests
  objects=()
fi
llvm-cov-16 report "$binary" "${objects[@]}" -instr-profile="$profdata" -ignore-filename-regex="$left_out" \
  >build/coverage/report.txt
# TOTAL  regions missed cover  functions missed executed  lines missed cover  [branches ...]
read -r functions missed_functions lines missed_lines < <(awk '/^TOTAL/{print $5, $6, $8, $9}' build/coverage/report.txt)
awk -v f="$functions" -v mf="$missed_functions" -v l="$lines" -v ml="$missed_lines" 'BEGIN {
  printf "'"$what"' ran %.1f%% of the program'"'"'s lines (%d of %d) and %.1f%% of its functions (%d of %d)\n",
         100 * (l - ml) / l, l - ml, l, 100 * (f - mf) / f, f - mf, f }'

# The functions never run, by file: the lcov export's function records (each instantiation of a
# template is one; a function counts as run when any of them ran).
mkdir -p "$(dirname "$list")"
llvm-cov-16 export "$binary" "${objects[@]}" -format=lcov -instr-profile="$profdata" \
  -ignore-filename-regex="$left_out" -skip-functions=false |
  python3 -c '
import re, subprocess, sys
root = sys.argv[1] + "/"
runs = {}  # (file, mangled) -> count
where = {}
current = None
for line in sys.stdin:
    if line.startswith("SF:"):
        current = line[3:].strip()
    elif line.startswith("FN:"):
        number, name = line[3:].strip().split(",", 1)
        where[(current, name)] = int(number)
        runs.setdefault((current, name), 0)
    elif line.startswith("FNDA:"):
        count, name = line[5:].strip().split(",", 1)
        runs[(current, name)] = runs.get((current, name), 0) + int(count)
keys = list(runs)
names = subprocess.run(["llvm-cxxfilt-16"], input="\n".join(name for _, name in keys), capture_output=True,
                       text=True, check=True).stdout.splitlines()
# A function of file scope is named after its unity batch ("unity_0_cxx.cxx:"): its file is named above it.
demangled = {key: re.sub(r"^[^ :]*\.(cxx|cpp|cc):", "", name) for key, name in zip(keys, names)}
never = [key for key in keys if runs[key] == 0]
# A function of several instantiations counts as run when one of them ran.
general = lambda key: (key[0], re.sub(r"<.*>", "<>", demangled[key]))
ran = {general(key) for key in keys if runs[key]}
by_file = {}
for key in never:
    if general(key) in ran:
        continue
    by_file.setdefault(key[0].replace(root, ""), set()).add((where[key], demangled[key]))
total = 0
with open(sys.argv[2], "w") as out:
    out.write("# The program'"'"'s functions " + sys.argv[3] + " never ran, by file (line: function); see scripts/coverage.sh for what is left out.\n")
    for file in sorted(by_file):
        out.write(file + "\n")
        for number, shown in sorted(by_file[file]):
            out.write("  %d: %s\n" % (number, shown))
            total += 1
print("%d functions never ran, in %d files: %s" % (total, len(by_file), sys.argv[2]))
 ' "$PWD" "$list" "$what"

# Why each of them is not run: the functions with no reason yet are printed (and fail the command).
scripts/coverage-reasons.py --reasons "$reasons" "$list" "${list%.txt}.by-reason.md"
