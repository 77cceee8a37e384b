# The idle figures of a running program, sourced by the idle benchmarks: its CPU time and its
# threads' voluntary context switches (each one a sleep that something had to end) over the
# measured seconds, the threads that did the switching, and the peak of its resident memory.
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
  local hwm
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")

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
}
