#!/usr/bin/env bash
# Times Morvil's universal mode with -w (answers 500 10 60) beside a copy
# flushed to the disk (dd bs=1M conv=fsync over an existing file of the same
# size, as Morvil flushes the new configuration before it renames it into
# place) and beside awk '{print}' writing the same file. Inputs: 1,000 to
# 1,000,000 area lines of one common shape, 100,000 lines of mixed shapes,
# and two 80 MB area lines (one huge word; 10 million short words). Prints
# medians of wall and CPU time (user + system), Morvil's ratios to dd's wall
# and awk's CPU time, and Morvil's peak memory; then whether Morvil keeps
# its targets.
#
# Then the walk of the message bases: --list and --check on 1,000 bases of
# 1,000 messages each, made by the tests' base writer, beside cat of the
# same .sqd files from the page cache; with their ratios, peak memory, and
# whether they keep their targets.
#
# Usage: bash bench/run.sh [--quick] [--walk] [path/to/morvil]
# ROUNDS sets the rounds per input (default 11; --quick: 5 rounds, and no
# 1,000,000-line or 80 MB inputs). --walk: the walk's rows alone.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
walkonly=0
if [ "${1:-}" = --quick ]; then quick=1; shift; fi
if [ "${1:-}" = --walk ]; then walkonly=1; shift; fi
rounds=${ROUNDS:-$([ $quick = 1 ] && echo 5 || echo 11)}
morvil=${1:-build/morvil}
sqdmake=$(dirname "$morvil")/tests/sqdmake
if [ ! -x "$morvil" ] || [ ! -x "$sqdmake" ]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j "$(nproc)" --target morvil sqdmake >/dev/null
fi
sqdmake=$(realpath "$sqdmake")
morvil=$(realpath "$morvil")
[ -x /usr/bin/time ] || { echo "bench needs /usr/bin/time (Debian package time)"; exit 1; }
measure=$(realpath bench/measure.py)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# common N: N area lines of one shape, DOS line ends.
common() {
  awk -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++)
      printf "EchoArea AREA.%06d d:\\msgs\\area%06d -$ -$m101 -$d60 1:234/5 1:234/1\r\n", i, i
  }'
}

# mixed N: N area lines in several real shapes, with a comment and an
# Address line first.
mixed() {
  awk -v n="$1" 'BEGIN {
    print "; generated for the benchmark\r"; print "Address 1:234/5\r"
    for (i = 1; i <= n; i++) {
      s = i % 4
      if (s == 0) printf "EchoArea AREA%d  c:\\msg\\area%d -$m%d -$s%d -$d30 1:234/%d 1:234/%d\r\n", i, i, 100 + i % 900, 50, i % 999, i % 97
      else if (s == 1) printf "EchoArea AREA%d\tK:\\POST\\AREA%d\t-$ -$d60\t 2:5020/828 2:5020/828.%d\r\n", i, i, i % 500
      else if (s == 2) printf "EchoArea AREA%d c:\\msg\\area%d -p1:234/5 -$m500 1:234/1 7 9 ; note\r\n", i, i
      else printf "EchoArea AREA%d c:\\msg\\area%d 1:234/1\r\n", i, i
    }
  }'
}

# longword: an area line whose tag is one 80 MB word, between short lines.
longword() {
  common 2
  printf 'EchoArea '
  head -c 80000000 /dev/zero | tr '\0' A
  printf ' d:\\msgs\\long -$m10\r\n'
  common 2
}

# longwords: an area line of 10 million short words (80 MB).
longwords() {
  common 2
  printf 'EchoArea LONG d:\\msgs\\long -$m10'
  awk 'BEGIN { s = ""; for (i = 0; i < 1000; i++) s = s " 1:2/345"; for (i = 0; i < 10000; i++) printf "%s", s }'
  printf '\r\n'
  common 2
}

inputs=("1k common 1000" "10k common 10000" "100k common 100000")
[ $quick = 1 ] || inputs+=("1M common 1000000")
inputs+=("100k-mixed mixed 100000")
# awk is left out beside the 80 MB lines (measure.py says why).
[ $quick = 1 ] || inputs+=("80MB-word longword 0 noawk" "80MB-words longwords 0 noawk")

# walkrows: the walk's rows and targets.
walkrows() {
  local bases=$work/bases
  mkdir -p "$bases/msg"
  "$sqdmake" "$bases/msg/area" 1000 0 60 1000 copies=1000
  awk 'BEGIN { for (i = 1; i <= 1000; i++) printf "EchoArea AREA%d msg/area%d -$m1000 -$d60 1:1/1\r\n", i, i }' \
    >"$bases/squish.cfg"
  echo
  echo "the walk: 1,000 bases of 1,000 messages; $rounds rounds, medians; times in ms, sizes in MB"
  printf '%-14s %7s | %8s %8s %8s | %7s %7s %7s | %8s\n' input size list check cat list/cat chk/cat chk/list peak_MB
  python3 "$(realpath bench/walkbench.py)" "$morvil" "$bases" "$rounds" 1000x1000 | tee "$work/walkrows"
  awk '
    function judge(ok) { return ok ? "met" : "MISSED" }
    { printf "\ntargets:\n"
      printf "  --list      %5.2fx cat    (at most 2.0x)  %s\n", $8, judge($8 <= 2.0)
      printf "  --check     %5.2fx --list (at most 1.0x)  %s\n", $10, judge($10 <= 1.0)
      printf "  peak        %5.1f MB      (at most 16 MB)  %s\n", $12, judge($12 <= 16) }' "$work/walkrows"
}
if [ $walkonly = 1 ]; then
  walkrows
  exit 0
fi

echo "$rounds rounds each, medians; times in ms, sizes in MB"
printf '%-14s %7s | %8s %8s | %7s %6s %6s | %7s %6s %6s | %8s\n' input size morvil cpu dd cpu "/dd" awk cpu \
  "cpu/awk" peak_MB
for input in "${inputs[@]}"; do
  read -r label gen arg awk <<<"$input"
  $gen "$arg" >"$work/squish.orig"
  python3 "$measure" "$morvil" "$work" "$rounds" "$label" $awk
done

# The targets, from the rows above: the flushed copy's wall time at most
# 2.5 times on 100k and 2.0 times on 100k-mixed, awk's CPU time at most 1.5
# times from 100k areas on (below, the start of a process outweighs the
# work), peak memory at most 8 MB, and the time per area no longer at 1M
# than at 100k.
awk '
  { wall[$1] = $2; dd[$1] = $3; if ($5 > peak) peak = $5 }
  $1 ~ /^(100k|100k-mixed|1M)$/ && $4 > cpu { cpu = $4 }
  function judge(ok) { return ok ? "met" : "MISSED" }
  END {
    printf "\ntargets:\n"
    printf "  100k        %5.2fx dd   (at most 2.5x)  %s\n", dd["100k"], judge(dd["100k"] <= 2.5)
    printf "  100k-mixed  %5.2fx dd   (at most 2.0x)  %s\n", dd["100k-mixed"], judge(dd["100k-mixed"] <= 2.0)
    printf "  cpu         %5.2fx awk  (at most 1.5x, the largest row from 100k on)  %s\n", cpu, judge(cpu <= 1.5)
    printf "  peak        %5.1f MB    (at most 8 MB, the largest row)  %s\n", peak, judge(peak <= 8)
    n = split("1k 1000 10k 10000 100k 100000 1M 1000000", s, " ")
    line = "  per area   "
    for (i = 1; i < n; i += 2) if (s[i] in wall) line = line sprintf(" %s %.3f us", s[i], 1000 * wall[s[i]] / s[i + 1])
    print line
    if ("1M" in wall) {
      r = (wall["1M"] / 1000000) / (wall["100k"] / 100000)
      printf "  linear      1M costs %.2fx per area what 100k does (at most 1.1x)  %s\n", r, judge(r <= 1.1)
    }
  }' "$work/rows"

walkrows
