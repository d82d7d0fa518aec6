# Each base walked: --list shows what the next toss and the next pack
# remove, --check says what does not follow the configuration (status 4),
# and --json writes both as JSON Lines. The bases are made by the tests'
# base writer (tests/sqdmake, built beside the program).
source "$(dirname "$0")/lib.sh"

SQDMAKE=${SQDMAKE:-$(dirname "$MORVIL")/tests/sqdmake}
[ -x "$SQDMAKE" ] || { echo "no $SQDMAKE: build the tests first"; exit 1; }

# fixture: an Include, a tag defined twice with two paths, a NetArea, a
# DupeArea, a base not made yet and a broken one.
fixture() {
  mkdir msg
  "$SQDMAKE" msg/fido 200 0 60 300 old=5 unsent=3 free=500 slack=10
  "$SQDMAKE" msg/tech 100 0 0 50
  "$SQDMAKE" msg/broke 100 0 0 5 backlink
  put squish.cfg $'NetArea NETMAIL msg/net -$\nDupeArea DUPES msg/dupes -$\nEchoArea FIDO msg/fido -$m200 -$d60 1:1/1\nInclude areas.cfg\nEchoArea NONE msg/none -$\nEchoArea BROKE msg/broke -$m100\nEchoArea PASS # -$ -0 -$m5 1:1/1\n'
  put areas.cfg $'EchoArea TECH msg/tech -$m500\nEchoArea tech msg/tech2 -$m500\n'
}

t_list_shows_what_goes_from_each_base() {
  fixture
  run squish.cfg --list
  status_is 0
  local oldest
  oldest=$(date -d '400 days ago' +%F)
  out_line "FIDO   whole    101       3   100       3     5  50128  $oldest"
  # TECH's last line names msg/tech2, the base Squish opens, not made yet.
  out_line "TECH: no base at msg/tech2.sqd"
  out_line "BROKE  broken"
  out_line "BROKE: msg/broke.sqd: frame at 722: back link 722, not 256"
  out_line "The next toss removes 101 messages (3 unsent) in 1 of 1 base walked whole"
  out_line "The next pack removes 100 messages (3 unsent) in 1 base and frees 50128 bytes"
  out_line "The oldest message: $oldest"
  out_line "NONE     Squish             0     0     0  no base"
  out_line "NETMAIL  Squish/Net         0     0     0  no base"
  out_line "DUPES    Squish/Dupe        0     0     0  no base"
  ! grep -qE '^.{101}' out || fail "a line wider than 100 columns: $(cat out)"
  [ "$(ls -A | sort | tr '\n' ' ')" = "areas.cfg err input msg out squish.cfg " ] || fail "files made: $(ls -A)"
}

t_list_counts_a_shared_base_once() {
  mkdir msg
  "$SQDMAKE" msg/fido 200 0 0 300
  ln -s fido.sqd msg/echo.sqd
  ln -s fido.sqi msg/echo.sqi
  put squish.cfg $'EchoArea FIDO msg/fido -$m200\nEchoArea AGAIN ./msg/fido -$m200\nEchoArea LINKED msg/echo -$m200\n'
  run squish.cfg --list
  status_is 0
  out_line "AGAIN   whole   101       0   100       0     0  46600  $(date -d '1 day ago' +%F)"
  out_line "The next toss removes 101 messages (0 unsent) in 1 of 1 base walked whole"
  out_line "The next pack removes 100 messages (0 unsent) in 1 base and frees 46600 bytes"
}

t_check_lists_the_problems_and_ends_with_4() {
  fixture
  cp -a msg msg.before
  run squish.cfg --check
  status_is 4
  E=$'squish.cfg:3: FIDO: 5 messages older than Days 60 still in the base (SQPACK has not run since)\n'
  E+=$'areas.cfg:2: tech: declared again with the path msg/tech2, first with msg/tech\n'
  E+=$'squish.cfg:6: BROKE: msg/broke.sqd does not hold together: frame at 722: back link 722, not 256\n'
  # Squish opens the base of TECH's last line, which is not made yet.
  E+=$'note: areas.cfg:1: TECH: no base at msg/tech2.sqd yet (the first toss makes it)\n'
  E+=$'note: squish.cfg:5: NONE: no base at msg/none.sqd yet (the first toss makes it)\n'
  E+=$'note: squish.cfg:7: PASS: limit words on a pass-through line, which Squish ignores\n'
  E+=$'3 problems, 5 notes\n'
  # The NetArea's and the DupeArea's bases are not made yet either.
  grep -q '^note: squish.cfg:1: NETMAIL: no base at msg/net.sqd yet' out || fail "no note for the NetArea: $(cat out)"
  grep -q '^note: squish.cfg:2: DUPES: no base at msg/dupes.sqd yet' out || fail "no note for the DupeArea: $(cat out)"
  grep -v -e NETMAIL -e DUPES out >out.echo
  same out.echo "$E"
  same err ""
  diff -r msg msg.before >/dev/null || fail "a base changed"
  absent setsq.bat
  absent squish.zel
  absent squish.cfg.bak
}

t_check_finds_what_squish_would_trip_on() {
  mkdir msg
  "$SQDMAKE" msg/a 0 0 30 4 undated=1
  "$SQDMAKE" msg/b 100 99 0 3 noindex
  "$SQDMAKE" msg/c 0 0 0 3 shortindex
  ln -s a.sqd msg/a2.sqd
  ln -s a.sqi msg/a2.sqi
  put squish.cfg $'EchoArea A msg/a -$\nEchoArea B msg/b -$m100 -$s99\nEchoArea C msg/c -$m3000000000\nEchoArea A2 msg/a2 -$\n'
  run squish.cfg --check
  status_is 4
  out_line "squish.cfg:1: A: Days 30 in the base, which the configuration no longer sets (Squish never clears it)"
  out_line "squish.cfg:1: A: 1 message older than Days 30 still in the base (SQPACK has not run since)"
  out_line "squish.cfg:2: B: in the configuration: Keep 99 is not at least 2 below Number 100: Squish would damage the base"
  out_line "squish.cfg:2: B: in the base: Keep 99 is not at least 2 below Number 100: Squish would damage the base"
  out_line "squish.cfg:2: B: msg/b.sqi is missing: the next toss makes the base afresh, empty (3 messages lost)"
  out_line "squish.cfg:3: C: Number 3000000000 in the configuration: Squish counts at most 2147483647"
  out_line "squish.cfg:3: C: Number 0 in the base, 3000000000 in the configuration"
  out_line "squish.cfg:3: C: msg/c.sqi holds 2 entries, the count needs 3"
  out_line "squish.cfg:4: A2: shares the base msg/a2.sqd with A"
}

t_check_is_quiet_and_0_when_the_bases_follow() {
  mkdir msg
  "$SQDMAKE" msg/fido 200 0 60 150
  "$SQDMAKE" msg/tech 500 10 0 20 unsent=20
  put squish.cfg $'EchoArea FIDO msg/fido -$m200 -$d60 1:1/1\nEchoArea TECH msg/tech -$m500 -$s10\n'
  run squish.cfg --check </dev/null
  status_is 0
  same out $'0 problems, 0 notes\n'
  same err ""
}

t_json_reads_back_line_by_line() {
  fixture
  # A tag in a DOS code page.
  printf 'EchoArea RU.\x8e\xa5 msg/fido -$m200 -$d60\r\n' >>areas.cfg
  local mode line n
  for mode in --list --check; do
    run squish.cfg $mode --json
    n=0
    while IFS= read -r line; do
      n=$((n + 1))
      printf '%s' "$line" | python3 -m json.tool >/dev/null || fail "$mode line $n is not JSON: $line"
    done <out
    [ "$n" -ge 3 ] || fail "$mode wrote $n lines: $(cat out)"
    tail -n 1 out | grep -q '"type":"totals"' || fail "$mode: no totals last: $(tail -n 1 out)"
    grep -qF '"RU.\u008e\u00a5"' out || fail "$mode: the code page tag: $(cat out)"
  done
  run squish.cfg --check --json
  status_is 4
  grep -qxF '{"type":"problem","kind":"tag-paths","area":"tech","file":"areas.cfg","line":2,"text":"declared again with the path msg/tech2, first with msg/tech"}' out ||
    fail "the problem's object: $(cat out)"
  grep -qxF '{"type":"note","kind":"no-base","area":"NONE","file":"squish.cfg","line":5,"text":"no base at msg/none.sqd yet (the first toss makes it)"}' out ||
    fail "the note's object: $(cat out)"
  run squish.cfg --list --json
  status_is 0
  python3 -c '
import json, sys
rows = [json.loads(l) for l in open("out")]
fido = next(r for r in rows if r.get("tag") == "FIDO")
assert (fido["toss"], fido["toss_unsent"], fido["pack"], fido["aged"], fido["freed"]) == (101, 3, 100, 5, 50128), fido
assert rows[-1]["type"] == "totals" and rows[-1]["bases_found"] == 3, rows[-1]
' || fail "the list's objects: $(cat out)"
  # --json goes with --list or --check only.
  run squish.cfg --json
  status_is 1
  err_has "--json goes with --list or --check"
}

t_diff_says_on_stderr_what_new_limits_remove() {
  mkdir msg
  "$SQDMAKE" msg/a 1000 0 0 1234 unsent=12
  "$SQDMAKE" msg/b 1000 0 0 300
  "$SQDMAKE" msg/c 1000 0 30 600 unsent=700 old=10
  put squish.cfg $'EchoArea A msg/a -$m1000\nEchoArea B msg/b -$m1000\nEchoArea C msg/c -$m1000 -$d30\nEchoArea D msg/d -$m1000\n'
  cp -a msg msg.before
  printf '500 0 30' >input
  run squish.cfg all --diff
  status_is 0
  E=$'morvil: A: 500 0 30 (now 1000 0 0): the next toss removes 735 of 1,234 messages (12 unsent), the next pack 734 (12 unsent)\n'
  E+=$'morvil: B: 500 0 30 (now 1000 0 0): the next toss removes 0 of 300 messages (0 unsent), the next pack 0 (0 unsent)\n'
  E+=$'morvil: C: 500 0 30 (now 1000 0 30): the next toss removes 101 of 600 messages (101 unsent), the next pack 100 (100 unsent)\n'
  E+=$'morvil: the new limits remove 836 messages at the next toss (113 unsent) and 834 at the next pack (112 unsent) in 3 bases\n'
  same err "$E"
  diff -r msg msg.before >/dev/null || fail "a base changed"
  # Standard output is the patch, as without bases.
  cp out with.bases
  rm -r msg
  run squish.cfg all --diff
  status_is 0
  same err ""
  cmp -s out with.bases || fail "the patch differs with the bases there"
  # The patch makes what -w writes.
  mkdir written
  cp squish.cfg input written/
  (cd written && run squish.cfg all -w)
  patch -p0 --binary -s <with.bases || fail "the patch does not apply"
  cmp -s squish.cfg written/squish.cfg || fail "the patched file differs from -w's: $(cat -A squish.cfg)"
}

runall
