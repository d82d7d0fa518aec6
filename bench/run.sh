#!/usr/bin/env bash
# Times Morvil's universal mode with -w on generated configurations of
# 1,000, 10,000 and 100,000 area lines, beside cp, a copy flushed to the
# disk (dd bs=1M conv=fsync, as Morvil flushes the new configuration before
# it renames it into place) and awk '{print}' writing the same file, and
# prints wall time, CPU time (user + system) and peak memory with their
# ratios. Each figure is the best of three runs. Usage: bash bench/run.sh [path/to/morvil]
set -euo pipefail
cd "$(dirname "$0")/.."
morvil=${1:-build/morvil}
if [ ! -x "$morvil" ]; then
  cmake -S . -B build >/dev/null
  cmake --build build -j "$(nproc)" --target morvil >/dev/null
fi
morvil=$(realpath "$morvil")
[ -x /usr/bin/time ] || { echo "bench needs /usr/bin/time (Debian package time)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# generate N: a configuration of N area lines in real shapes, DOS line ends.
generate() {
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

# measure CMD...: prints "wall-us cpu-us peak-KiB", each the best of three
# runs; cpu is user plus system time.
measure() {
  local best_t="" best_c="" best_m="" i t c m
  for i in 1 2 3; do
    cp "$work/squish.orig" "$work/squish.cfg"
    rm -f "$work/squish.cfg.bak"
    # bash's own timing gives milliseconds; /usr/bin/time the peak memory.
    { TIMEFORMAT='%3R %3U %3S'; time /usr/bin/time -f '%M' -o "$work/usage" "$@" <"$work/answers" >/dev/null \
      2>"$work/err"; } 2>"$work/times" || {
      cat "$work/err"
      exit 1
    }
    read -r t c < <(awk '{ printf "%d %d\n", $1 * 1000000, ($2 + $3) * 1000000 }' "$work/times")
    m=$(tail -1 "$work/usage")
    if [ -z "$best_t" ] || [ "$t" -lt "$best_t" ]; then best_t=$t; fi
    if [ -z "$best_c" ] || [ "$c" -lt "$best_c" ]; then best_c=$c; fi
    if [ -z "$best_m" ] || [ "$m" -lt "$best_m" ]; then best_m=$m; fi
  done
  echo "$best_t $best_c $best_m"
}

printf '10 20 30\n' >"$work/answers"
printf '%8s %9s %10s %8s %11s %10s %9s %8s %10s %10s %10s\n' lines bytes morvil_ms cp_ms synccp_ms vs_synccp \
  morvil_cpu awk_cpu vs_awk peak_KiB peak/size
for n in 1000 10000 100000; do
  generate "$n" >"$work/squish.orig"
  size=$(stat -c %s "$work/squish.orig")
  cd "$work"
  read -r mt mc mm < <(measure "$morvil" squish.cfg all -w)
  read -r ct _ _ < <(measure cp squish.cfg copy.cfg)
  read -r _ ac _ < <(measure sh -c "awk '{print}' squish.cfg >copy.cfg")
  read -r st _ _ < <(measure dd if=squish.cfg of=copy.cfg bs=1M conv=fsync status=none)
  cd - >/dev/null
  awk -v n="$n" -v s="$size" -v mt="$mt" -v ct="$ct" -v st="$st" -v mc="$mc" -v ac="$ac" -v mm="$mm" 'BEGIN {
    if (ac == 0) ac = 1
    printf "%8d %9d %10.1f %8.1f %11.1f %9.2fx %10.1f %8.1f %9.2fx %10d %9.2fx\n",
      n, s, mt / 1000, ct / 1000, st / 1000, mt / st, mc / 1000, ac / 1000, mc / ac, mm, mm * 1024 / s }'
done
