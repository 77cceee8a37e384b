#!/bin/sh
# Compiler launcher of the unity (jumbo) build: unity-compile.sh <compiler> <arguments...>
#
# A source that is not one of CMake's unity batches (.../Unity/unity_<n>_<lang>.<ext>) is compiled as
# it is. A batch is compiled as one unit, which is the point: shared headers are parsed and their
# templates instantiated once per batch instead of once per file.
#
# A batch that does not compile cleanly as one unit (two files' anonymous-namespace or static names
# clash, a macro one file defines reaches the next: any diagnostic at all) is split. The diagnostics
# name the files that clash (an error in one, a note pointing at the other): those go to different
# groups, a file with a diagnostic of its own and no partner is compiled alone, and every group is
# compiled as a smaller batch, or file by file when that group still has a diagnostic. The objects are
# joined into the batch's object (a relocatable link) with one dependency file for all of them. So the
# unity build never fails or warns where the file-by-file build would not, and what it reports is
# what the files themselves say, each compiled with the batch's own command line.
set -u

source=
object=
depfile=
prev=
for arg in "$@"; do
  case "$prev" in
    -c) source=$arg ;;
    -o) object=$arg ;;
    -MF) depfile=$arg ;;
  esac
  prev=$arg
done

case "$source" in
  */Unity/unity_*_c.c) ext=c ;;
  */Unity/unity_*_cxx.cxx) ext=cxx ;;
  *) exec "$@" ;;
esac

work="$object.files"
rm -rf "$work"
mkdir -p "$work" || exit 1
trap 'rm -rf "$work"' EXIT

if "$@" >"$work/batch.log" 2>&1 && [ ! -s "$work/batch.log" ]; then
  exit 0
fi

# The batch's members, in order: CMake writes one #include "<absolute path>" line per file.
sed -n 's/^#include "\(.*\)"$/\1/p' "$source" >"$work/members"
if [ ! -s "$work/members" ]; then
  cat "$work/batch.log" >&2
  exit 1
fi

# compile_as <source> <object> <depfile> <command...>: the command with its -c, -o and -MF values replaced.
compile_as() {
  new_source=$1
  new_object=$2
  new_depfile=$3
  shift 3
  count=$#
  i=0
  prev=
  while [ "$i" -lt "$count" ]; do
    arg=$1
    shift
    case "$prev" in
      -c) arg=$new_source ;;
      -o) arg=$new_object ;;
      -MF) arg=$new_depfile ;;
    esac
    set -- "$@" "$arg"
    prev=$arg
    i=$((i + 1))
  done
  "$@" </dev/null
}

# Groups: one line per member, "<group> <path>". A diagnostic in member X followed by notes in member
# Y keeps X and Y apart (and two members kept apart from the same one); a member with a diagnostic but no partner named gets a group of its own; a
# diagnostic in a header counts for the member whose #include line in the batch led to it.
awk -v members="$work/members" -v unity="$source" '
  BEGIN {
    n = 0
    while ((getline line < members) > 0) { n++; path[n] = line; index_of[line] = n }
    # Line numbers of the #include lines in the batch.
    ln = 0
    while ((getline line < unity) > 0) {
      ln++
      if (line ~ /^#include "/) { m++; include_line[m] = ln }
    }
    current = 0
  }
  {
    # Include chains name the batch and a line of it: that line belongs to a member.
    if (match($0, /unity_[0-9]+_(c|cxx)\.(c|cxx):[0-9]+/)) {
      s = substr($0, RSTART, RLENGTH); sub(/.*:/, "", s); l = s + 0
      chain = 0
      for (k = 1; k <= n; k++) if (include_line[k] <= l) chain = k
    }
    if (!match($0, /^[^ :][^:]*:[0-9]+:[0-9]+: (fatal error|error|warning|note): /)) next
    file = $0; sub(/:[0-9]+:[0-9]+: .*/, "", file)
    kind = $0; sub(/^[^:]*:[0-9]+:[0-9]+: /, "", kind); sub(/:.*/, "", kind)
    member = (file in index_of) ? index_of[file] : chain
    if (kind == "note") {
      if (current > 0 && member > 0 && member != current) {
        apart[current, member] = 1; apart[member, current] = 1
        partnered[current] = 1; partnered[member] = 1
      }
      next
    }
    current = member
    if (member > 0) flagged[member] = 1; else unknown = 1
  }
  END {
    # Files that clash with the same file mostly clash over the same name: keep them apart too.
    for (x = 1; x <= n; x++)
      for (y = x + 1; y <= n; y++)
        for (z = 1; z <= n; z++)
          if (((x, z) in apart) && ((y, z) in apart)) { apart[x, y] = 1; apart[y, x] = 1 }
    groups = 0
    for (k = 1; k <= n; k++) {
      if (unknown || (flagged[k] && !partnered[k])) { groups++; group_of[k] = groups; alone[groups] = 1; continue }
      placed = 0
      for (g = 1; g <= groups && !placed; g++) {
        if (alone[g]) continue
        ok = 1
        for (j = 1; j < k; j++) if (group_of[j] == g && ((k, j) in apart)) ok = 0
        if (ok) { group_of[k] = g; placed = 1 }
      }
      if (!placed) { groups++; group_of[k] = groups }
    }
    for (k = 1; k <= n; k++) print group_of[k], path[k]
  }
' "$work/batch.log" >"$work/groups" || exit 1
parts_count=$(cut -d ' ' -f 1 "$work/groups" | sort -u | wc -l)
reason=$(grep -m 1 -E '(error|warning):' "$work/batch.log" | cut -c 1-300)
echo "unity-compile: $object: split into $parts_count parts, as the batch does not compile cleanly as one unit: $reason" >&2

status=0
parts=
# shellcheck disable=SC2013
for g in $(cut -d ' ' -f 1 "$work/groups" | sort -n -u); do
  sed -n "s/^$g //p" "$work/groups" >"$work/g$g.members"
  if [ "$(wc -l <"$work/g$g.members")" -gt 1 ]; then
    sed 's/.*/#include "&"/' "$work/g$g.members" >"$work/g$g.$ext"
    if compile_as "$work/g$g.$ext" "$work/g$g.o" "$work/g$g.d" "$@" >"$work/g$g.log" 2>&1 &&
       [ ! -s "$work/g$g.log" ]; then
      parts="$parts $work/g$g"
      continue
    fi
  fi
  # One file, or a group that still has a diagnostic: file by file, each saying what it says.
  n=0
  while IFS= read -r member; do
    n=$((n + 1))
    compile_as "$member" "$work/g$g.$n.o" "$work/g$g.$n.d" "$@" || status=1
    parts="$parts $work/g$g.$n"
  done <"$work/g$g.members"
done

[ "$status" = 0 ] || exit 1

objects=
for part in $parts; do objects="$objects $part.o"; done
# shellcheck disable=SC2086
ld -r -o "$object" $objects || exit 1

if [ -n "$depfile" ]; then
  {
    printf '%s:' "$object"
    for part in $parts; do
      [ -f "$part.d" ] || continue
      sed -e '1s/^[^:]*://' -e 's/\\$//' "$part.d" | tr '\n' ' '
    done
    printf '\n'
  } >"$depfile"
fi
exit 0
