#!/usr/bin/env bash
# The idle cost of the window signed in with the demo account: starts the program's window on a
# fresh home, signs in as 10001 by tapping and typing, opens the buddy tab or the demo channel's
# room (one simulated member speaks and is heard), lets it rest, then measures the process over the
# measured seconds (bench/idle/measure.sh: CPU, wake-ups by thread, peak memory) and says whether it
# meets its goal.
# The window is the one a user runs: on an X display (Xvfb, driven with xdotool) where Xvfb and
# xdotool are installed, else on the "vnc" platform (no X server needed; driven over VNC by
# bench/idle/vnc_drive.py, whose link is closed before the measurement). ZORVA_IDLE_PLATFORM=vnc
# asks for the VNC window where both are there. Nothing reads the screen while it rests.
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
xserver=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$xserver" ] && kill "$xserver" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

platform=${ZORVA_IDLE_PLATFORM:-}
if [ -z "$platform" ]; then
  platform=vnc
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null && platform=xcb
fi
case "$platform" in
  xcb)
    # A display number of its own: the first one without a server's lock file.
    display=$((100 + RANDOM % 400))
    while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$home/xvfb" 2>&1 &
    xserver=$!
    export DISPLAY=":$display"
    for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
    window_platform=xcb
    ;;
  vnc) window_platform="vnc:port=$port:size=320x480" ;;
  *) echo "ZORVA_IDLE_PLATFORM: xcb or vnc" >&2; exit 2 ;;
esac

ZORVA_WORLD_BUDDIES=${ZORVA_WORLD_BUDDIES:-500} "$program" --platform "$window_platform" --login \
  --home "$home/home" >"$home/out" 2>"$home/err" &
pid=$!

# The steps of bench/idle/vnc_drive.py, played on the X display with xdotool (the window at 0,0).
x_drive() {
  local window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the window did not show" >&2; return 1; }
  local step
  for step in "$@"; do
    case "$step" in
      tap:*)
        local point=${step#tap:}
        xdotool mousemove --window "$window" "${point%,*}" "${point#*,}" click 1
        sleep 0.3
        ;;
      type:*) xdotool type --delay 60 "${step#type:}" ;;
      key:*) xdotool key "${step#key:}" ;;
      wait:*) sleep "${step#wait:}" ;;
      shot:*) import -window "$window" "${step#shot:}" ;;
    esac
  done
}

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
if [ "$platform" = xcb ]; then
  x_drive "${steps[@]}" "shot:${SCREEN:-$home/screen.png}"
else
  python3 "$here/vnc_drive.py" "$port" "${steps[@]}" "shot:${SCREEN:-$home/screen.png}"
fi
sleep "$rest"

echo "signed in as 10001, $where, ${ZORVA_WORLD_BUDDIES:-500} buddies, window on $platform"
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
