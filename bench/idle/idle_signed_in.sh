#!/usr/bin/env bash
# The idle cost of the window signed in with the demo account: starts the program's window on the
# "vnc" platform on a fresh home (no X server needed), signs in as 10001 by tapping and typing over
# VNC (bench/idle/vnc_drive.py), opens the buddy tab or the demo channel's room (one simulated
# member speaks and is heard), lets it rest, then measures the process over the measured seconds
# (bench/idle/measure.sh: CPU, wake-ups by thread, peak memory) and says whether it meets its goal.
# The VNC link is closed before the measurement: nothing reads the screen while it rests.
# The world's demo account has ZORVA_WORLD_BUDDIES buddies (default here: 500).
# Usage: bench/idle/idle_signed_in.sh buddies|room [program] [seconds measured] [seconds to rest]
set -euo pipefail
where=${1:?buddies or room}
program=${2:-build/release/app/zorva}
seconds=${3:-60}
rest=${4:-60}
here=$(dirname "$0")
. "$here/measure.sh"
home=$(mktemp -d)
port=$((20000 + RANDOM % 20000))
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

ZORVA_WORLD_BUDDIES=${ZORVA_WORLD_BUDDIES:-500} "$program" --platform "vnc:port=$port:size=320x480" --login \
  --home "$home/home" >"$home/out" 2>"$home/err" &
pid=$!

# The login screen's fields and button, then the tab or the room (window points at scale 1).
steps=(wait:2 tap:140,138 type:10001 tap:160,188 type:zorva123 tap:160,243 wait:5)
case "$where" in
  buddies) steps+=(tap:53,455 wait:2) ;;
  # The channel tab's search: "查找" opens the search by number, 8701 (the demo channel 87001)
  # lists the channel, its row opens the room.
  room) steps+=(tap:160,455 wait:1 tap:287,41 wait:2 tap:160,85 type:8701 wait:2 tap:150,132 wait:5) ;;
  *) echo "where: buddies or room" >&2; exit 2 ;;
esac
# The screen as the rest begins, for a look: SCREEN=<file.png> keeps it.
python3 "$here/vnc_drive.py" "$port" "${steps[@]}" "shot:${SCREEN:-$home/screen.png}"
sleep "$rest"

echo "signed in as 10001, $where, ${ZORVA_WORLD_BUDDIES:-500} buddies"
idle_measure "$pid" "$seconds" "$home" | tee "$home/figures"
goal=1
[ "$where" = room ] && goal=3
awk -v goal="$goal" '
  /^cpu:/ { cpu = $2 + 0 }
  /VmHWM/ { mb = $(NF - 1) + 0 }
  END {
    printf "goal: cpu under %d%%: %s; peak memory at most 55 MB: %s\n", goal,
      cpu < goal ? "met" : "missed", mb <= 55 ? "met" : "missed"
  }' "$home/figures"
