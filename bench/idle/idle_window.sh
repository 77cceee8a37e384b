#!/usr/bin/env bash
# The idle cost of the window with its embedded world: starts the program's window under Xvfb on a
# fresh home, lets it settle (the guest signs in, the home tabs fill), then measures the process
# over the measured seconds (bench/idle/measure.sh: CPU, wake-ups by thread, peak memory).
# Usage: bench/idle/idle_window.sh [program] [seconds measured] [seconds to settle]
set -euo pipefail
program=${1:-build/release/app/zorva}
seconds=${2:-60}
settle=${3:-15}
here=$(dirname "$0")
. "$here/measure.sh"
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

idle_measure "$pid" "$seconds" "$home"
kill "$pid"
wait "$runner" || true
