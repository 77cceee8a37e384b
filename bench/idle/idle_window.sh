#!/usr/bin/env bash
# The idle cost of the window with its embedded world: starts the program's window under Xvfb on a
# fresh home, lets it settle (the guest signs in, the home tabs fill), then reads the process's CPU
# time and its threads' voluntary context switches (each one a sleep that something had to end) over
# the measured seconds, and the threads that did the switching.
# Usage: bench/idle/idle_window.sh [program] [seconds measured] [seconds to settle]
set -euo pipefail
program=${1:-build/release/app/zorva}
seconds=${2:-60}
settle=${3:-15}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

xvfb-run -a -s "-screen 0 1024x768x24" "$program" --window --home "$home/home" >"$home/out" 2>"$home/err" &
runner=$!
pid=
for _ in $(seq 100); do
  pid=$(pgrep -n -f -- "^$program --window --home $home/home" || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "the program did not start" >&2; exit 1; }
sleep "$settle"

cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
wakes() {
  for task in /proc/"$pid"/task/*; do
    printf '%s\t%s\n' "$(cat "$task/comm" 2>/dev/null)" "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null)"
  done | sort
}
cpu0=$(cpu)
wakes "$pid" >"$home/wakes0"
sleep "$seconds"
cpu1=$(cpu)
wakes "$pid" >"$home/wakes1"
kill "$pid"
wait "$runner" || true

ticks=$(getconf CLK_TCK)
awk -v a="$cpu0" -v b="$cpu1" -v t="$ticks" -v s="$seconds" \
  'BEGIN { printf "cpu: %.2f%% of one core over %d s\n", 100 * (b - a) / t / s, s }'
# Threads are matched by name and order; a thread that started or ended in between counts from zero.
paste "$home/wakes0" "$home/wakes1" | awk -F'\t' -v s="$seconds" '
  { d = $4 - $2; if ($1 != $3) d = $4; total += d; if (d > 0) by[$3] += d }
  END {
    printf "wake-ups: %.1f per second\n", total / s
    for (name in by) printf "  %-16s %.1f/s\n", name, by[name] / s
  }'
