# The idle figures of a running program, sourced by the idle benchmarks: its CPU time and its
# threads' voluntary context switches (each one a sleep that something had to end) over the
# measured seconds, the threads that did the switching, the peak of its resident memory and the
# resident memory at the end (equal to the peak when the peak is the program's resting size, not a
# moment of its start). With ZORVA_IDLE_MAPPINGS=1 the largest resident mappings follow.
# Usage: idle_measure <pid> <seconds> <scratch folder>

idle_measure() {
  local pid=$1 seconds=$2 scratch=$3
  cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  wakes() {
    for task in /proc/"$pid"/task/*; do
      printf '%s\t%s\n' "$(cat "$task/comm" 2>/dev/null)" "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status" 2>/dev/null)"
    done | sort
  }
  local cpu0 cpu1
  cpu0=$(cpu)
  wakes >"$scratch/wakes0"
  sleep "$seconds"
  cpu1=$(cpu)
  wakes >"$scratch/wakes1"
  local hwm rss
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  [ "${ZORVA_IDLE_MAPPINGS:-0}" = 1 ] && cp "/proc/$pid/smaps" "$scratch/smaps"

  local ticks
  ticks=$(getconf CLK_TCK)
  awk -v a="$cpu0" -v b="$cpu1" -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "cpu: %.2f%% of one core over %d s\n", 100 * (b - a) / t / s, s }'
  # Threads are matched by name and order; a thread that started or ended in between counts from zero.
  paste "$scratch/wakes0" "$scratch/wakes1" | awk -F'\t' -v s="$seconds" '
    { d = $4 - $2; if ($1 != $3) d = $4; total += d; if (d > 0) by[$3] += d }
    END {
      printf "wake-ups: %.1f per second\n", total / s
      for (name in by) printf "  %-16s %.1f/s\n", name, by[name] / s
    }'
  awk -v k="$hwm" 'BEGIN { printf "peak resident memory (VmHWM): %.1f MB\n", k / 1024 }'
  awk -v k="$rss" 'BEGIN { printf "resident memory at the end (VmRSS): %.1f MB\n", k / 1024 }'
  if [ -f "$scratch/smaps" ]; then
    # Resident kB by mapped file (anonymous memory as [heap], [anon], [stack]), largest first.
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anon]"; next }
         /^Rss:/ { rss[name] += $2 }
         END { for (n in rss) if (rss[n] >= 256) printf "  %7.1f MB  %s\n", rss[n] / 1024, n }' "$scratch/smaps" | sort -rn
  fi
}
