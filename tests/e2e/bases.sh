# The message bases themselves: --list shows what every base holds beside
# what the configuration gives, --apply sets the limits in the base headers
# and touches no other byte.
source "$(dirname "$0")/lib.sh"

cp "$MORVIL" "$SCRATCH/morvil"
chmod 755 "$SCRATCH/morvil"

CFG=$'EchoArea FIDO msg/fido -$m200 -$d60 1:1/1\nEchoArea TECH msg/tech -$m1000 -$s100 -$d90 1:1/1\n'
CFG+=$'EchoArea NONE msg/none -$ 1:1/1\nEchoArea LOCAL msg/local 1:1/1\nEchoArea PASS # -$ -0 1:1/1\n'

# e_nonewalked: the end of a list whose bases none is walked whole: the
# legend of the walk's table, and totals of nothing.
e_nonewalked() {
  E+=$'Toss, Pack: the messages the next toss and the next pack remove; Unsent: of those, local\n'
  E+=$'mail not yet sent; Aged: of the pack\'s, those older than Days; Freed: the bytes it gives back\n'
  E+=$'The next toss removes 0 messages (0 unsent) in 0 of 0 bases walked whole\n'
  E+=$'The next pack removes 0 messages (0 unsent) in 0 bases and frees 0 bytes\nThe oldest message: -\n'
}

t_list_shows_every_area_and_its_base() {
  mkdir msg
  mkbase msg/fido 200 0 60 12 100
  mkbase msg/tech 500 5 90 3
  put squish.cfg "$CFG"
  run squish.cfg --list
  status_is 0
  E=$'Tag    Type          Number  Keep  Days  Base               Number  Keep  Days  Messages  Bytes\n'
  E+=$'FIDO   Squish           200     0    60  found                 200     0    60        12    356\n'
  E+=$'TECH   Squish          1000   100    90  DIFFERS               500     5    90         3    256\n'
  E+=$'NONE   Squish             0     0     0  no base\n'
  E+=$'LOCAL  *.MSG              -     -     -\n'
  E+=$'PASS   pass-through       -     -     -\n'
  E+=$'\n5 areas, 3 Squish areas, 2 bases found, 15 messages, 612 bytes\n'
  E+=$'DIFFERS: the base holds other limits than the configuration gives\n'
  E+=$'\nNONE: no base at msg/none.sqd\n'
  # The walk of each base follows; these are headers without messages.
  E+=$'\nTag   Walk    Toss  Unsent  Pack  Unsent  Aged  Freed  Oldest\nFIDO  broken\nTECH  broken\n'
  E+=$'FIDO: msg/fido.sqd: the chain holds 0 messages, the header counts 12\n'
  E+=$'TECH: msg/tech.sqd: the chain holds 0 messages, the header counts 3\n\n'
  e_nonewalked
  same out "$E"
  samedos squish.cfg "$CFG"
  absent setsq.bat
  absent squish.zel
  # The table stands alone: with a mode word or an option it is refused.
  for args in "squish.cfg --list all" "squish.cfg -w --list" "squish.cfg --list --apply" "squish.cfg FIDO --list"; do
    # shellcheck disable=SC2086
    run $args
    status_is 1
    same out "$USAGE"
  done
}

# Tags beyond ASCII line up by the columns they take on the screen, and
# the Base column is as wide whatever the bases say.
t_list_lines_up_tags_by_their_width_on_screen() {
  printf 'EchoArea R\xc3\x9c.FIDO c:\\msg\\ru -$m5 1:1/1\r\nEchoArea FIDONEWS c:\\msg\\fido -$ 1:1/2\r\n' >squish.cfg
  printf 'EchoArea \xe4\xb8\xad\xe6\x96\x87 c:\\msg\\zh 1:1/3\r\nEchoArea ONE one -$ 1:1/4\r\n' >>squish.cfg
  mkbase one 1 0 0 1
  run squish.cfg --list
  status_is 0
  E=$'Tag       Type    Number  Keep  Days  Base               Number  Keep  Days  Messages  Bytes\n'
  E+=$'R\xc3\x9c.FIDO   Squish       5     0     0  no base\n'
  E+=$'FIDONEWS  Squish       0     0     0  no base\n'
  E+=$'\xe4\xb8\xad\xe6\x96\x87      *.MSG        -     -     -\n'
  E+=$'ONE       Squish       0     0     0  DIFFERS                 1     0     0         1    256\n'
  E+=$'\n4 areas, 3 Squish areas, 1 base found, 1 message, 256 bytes\n'
  E+=$'DIFFERS: the base holds other limits than the configuration gives\n'
  if unixmodes; then
    E+=$'\nR\xc3\x9c.FIDO: no base at /msg/ru.sqd\nFIDONEWS: no base at /msg/fido.sqd\n'
  else
    E+=$'\nR\xc3\x9c.FIDO: no base at c:\\msg\\ru.sqd\nFIDONEWS: no base at c:\\msg\\fido.sqd\n'
  fi
  # The walk of the base follows; it is a header without its message.
  E+=$'\nTag  Walk    Toss  Unsent  Pack  Unsent  Aged  Freed  Oldest\nONE  broken\n'
  E+=$'ONE: one.sqd: the chain holds 0 messages, the header counts 1\n\n'
  e_nonewalked
  same out "$E"
}

# changed_only FILE BEFORE: every byte that differs lies in the three fields.
changed_only() {
  local offset
  while read -r offset _ _; do
    offset=$((offset - 1))
    if ! { [ $offset -ge 12 ] && [ $offset -lt 16 ]; } && ! { [ $offset -ge 124 ] && [ $offset -lt 130 ]; }; then
      fail "$1: byte $offset changed"
    fi
  done < <(cmp -l "$2" "$1")
  [ "$(stat -c %s "$1")" = "$(stat -c %s "$2")" ] || fail "$1 changed its size"
}

t_apply_sets_the_limits_and_nothing_else() {
  mkdir msg
  mkbase msg/fido 200 0 60 12 1000
  mkbase msg/tech 500 5 90 0
  cp msg/fido.sqd fido.before
  cp msg/tech.sqd tech.before
  put squish.cfg "$CFG"
  printf '70000 3 30' >input
  run squish.cfg all -w --apply
  status_is 0  # NONE's base is not made yet: a note
  grep -qxF "FIDO: 70000 3 30 (was 200 0 60)" out || fail "FIDO line: $(cat out)"
  grep -qxF "TECH: 70000 3 30 (was 500 5 90)" out || fail "TECH line: $(cat out)"
  grep -qxF "NONE: no base yet (msg/none.sqd); Squish makes it with the limits of squish.cfg" out ||
    fail "NONE line: $(cat out)"
  same err ""
  grep -qxF "Bases set: 2" out || fail "no count: $(cat out)"
  grep -qxF "The bases are set; SETSQ.BAT is the record of what was set" out || fail "closing text: $(cat out)"
  ! grep -q "old limits" out || fail "a warning though the configuration was written: $(cat out)"
  changed_only msg/fido.sqd fido.before
  changed_only msg/tech.sqd tech.before
  [ "$(od -An -tu4 -j12 -N4 msg/fido.sqd | tr -d ' ')" = 3 ] || fail "Keep not set"
  [ "$(od -An -tu4 -j124 -N4 msg/fido.sqd | tr -d ' ')" = 70000 ] || fail "Number not set"
  [ "$(od -An -tu2 -j128 -N2 msg/fido.sqd | tr -d ' ')" = 30 ] || fail "Days not set"
  samedos setsq.bat $'SQSET msg/fido 70000 3 30\nSQSET msg/tech 70000 3 30\nSQSET msg/none 70000 3 30\n'
  run squish.cfg --list
  ! grep -q "DIFFERS" out || fail "the bases still differ: $(cat out)"
}

# Squish for Unix opens <path>.sqd exactly: a .SQD beside it is not its base
# (a toss makes a new, empty fido.sqd). On Windows names compare without
# regard to case, and the .SQD is the base.
t_apply_takes_the_extension_in_its_case_where_squish_does() {
  mkdir msg
  mkbase msg/fido 200 0 60 1
  mv msg/fido.sqd msg/fido.SQD
  cp msg/fido.SQD before
  put squish.cfg $'EchoArea FIDO msg/fido -$m200 -$d60 1:1/1\n'
  printf '5\n\n\n' >input
  run squish.cfg fido --apply
  status_is 0
  if unixmodes; then
    out_line "FIDO: no base yet (msg/fido.sqd); Squish makes it with the limits of squish.cfg"
    cmp -s msg/fido.SQD before || fail "msg/fido.SQD changed"
    run squish.cfg --list
    out_line "FIDO: no base at msg/fido.sqd"
  else
    out_line "FIDO: 5 0 60 (was 200 0 60)"
  fi
}

t_apply_refuses_what_is_no_base_it_may_set() {
  mkdir msg
  printf 'x%.0s' $(seq 100) >msg/small.sqd
  mkbase msg/wrong 1 1 1 1
  printf '\001' | dd of=msg/wrong.sqd bs=1 seek=0 conv=notrunc status=none  # length field 257
  mkbase msg/locked 1 1 1 1
  mkbase msg/good 1 1 1 1
  local f
  for f in small wrong locked; do cp "msg/$f.sqd" "$f.before"; done
  put squish.cfg $'EchoArea SMALL msg/small -$ 1:1/1\nEchoArea WRONG msg/wrong -$ 1:1/1\nEchoArea LOCKED msg/locked -$ 1:1/1\nEchoArea GOOD msg/good -$ 1:1/1\nEchoArea MISSING msg/missing -$ 1:1/1\nEchoArea DOS c:\\msg\\dos -$ 1:1/1\n'
  command -v python3 >/dev/null || { skip "python3 is needed to hold the lock"; return; }
  # Another process holds Squish's lock on the first byte.
  python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "r+b"); fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 0)
open("locked.ready", "w").close(); time.sleep(20)' msg/locked.sqd &
  local holder=$! i
  for i in $(seq 100); do [ -e locked.ready ] && break; sleep 0.1; done
  printf '19 9 9' >input
  run squish.cfg all --apply
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  status_is 2
  grep -qxF "SMALL: not a Squish base" out || fail "$(cat out)"
  grep -qxF "WRONG: not a Squish base" out || fail "$(cat out)"
  grep -qxF "LOCKED: in use" out || fail "$(cat out)"
  grep -qxF "GOOD: 19 9 9 (was 1 1 1)" out || fail "$(cat out)"
  out_line "MISSING: no base yet (msg/missing.sqd); Squish makes it with the limits of squish.cfg"
  if unixmodes; then
    out_line "DOS: no base yet (/msg/dos.sqd); Squish makes it with the limits of squish.cfg"
  else
    out_line "DOS: no base yet (c:\\msg\\dos.sqd); Squish makes it with the limits of squish.cfg"
  fi
  grep -qxF "Bases set: 1" out || fail "$(cat out)"
  for f in small wrong locked; do cmp -s "msg/$f.sqd" "$f.before" || fail "msg/$f.sqd changed"; done
}

t_apply_refuses_a_read_only_base() {
  unixmodes || { skip "wine cannot run as another user"; return; }
  mkdir msg
  mkbase msg/fido 200 0 60 1
  chmod 444 msg/fido.sqd
  cp msg/fido.sqd fido.before
  put squish.cfg $'EchoArea FIDO msg/fido -$m200 -$d60 1:1/1\n'
  printf '4 2 3' >input
  # Root writes a read-only file anyway, so the run is made as nobody.
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$SCRATCH/morvil" squish.cfg all --apply <input >out 2>err
  else
    "$SCRATCH/morvil" squish.cfg all --apply <input >out 2>err
  fi
  status=$?
  status_is 2
  grep -qxF "FIDO: read-only" out || fail "$(cat out)"
  cmp -s msg/fido.sqd fido.before || fail "the read-only base changed"
}

# heldandfree TAG NAME: the areas TAG (base msg/NAME, which another process
# is to hold, its bytes kept in NAME.before) and FREE (msg/free), both
# bases with the limits 1 1 1.
heldandfree() {
  mkdir msg
  mkbase "msg/$2" 1 1 1 1
  mkbase msg/free 1 1 1 1
  cp "msg/$2.sqd" "$2.before"
  put squish.cfg "EchoArea $1 msg/$2 -\$ 1:1/1"$'\nEchoArea FREE msg/free -$ 1:1/2\n'
}

# Mutation caught: a read lock instead of a write lock for --apply. Another
# process holding a shared lock on the first byte (as a reader of the base
# may) must keep Morvil out, which only a write lock of its own does.
t_apply_refuses_a_base_another_process_holds_shared() {
  unixmodes || { skip "the shared lock is a POSIX lock"; return; }
  command -v python3 >/dev/null || { skip "python3 is needed to hold the lock"; return; }
  heldandfree READ read
  # The holder keeps its lock until it is told to let go, at most 20 s.
  python3 -c 'import fcntl, os, sys, time
f = open(sys.argv[1], "rb"); fcntl.lockf(f, fcntl.LOCK_SH | fcntl.LOCK_NB, 1, 0)
open("shared.ready", "w").close()
end = time.time() + 20
while not os.path.exists("shared.done") and time.time() < end: time.sleep(0.05)' msg/read.sqd &
  local holder=$! i
  for i in $(seq 100); do [ -e shared.ready ] && break; sleep 0.1; done
  [ -e shared.ready ] || fail "the holder did not take its lock"
  printf '19 9 9' >input
  run squish.cfg all --apply
  : >shared.done
  wait "$holder" || fail "the holder failed"
  status_is 2
  grep -qxF "READ: in use" out || fail "$(cat out)"
  grep -qxF "FREE: 19 9 9 (was 1 1 1)" out || fail "$(cat out)"
  grep -qxF "Bases set: 1" out || fail "$(cat out)"
  cmp -s msg/read.sqd read.before || fail "msg/read.sqd changed under a shared lock"
}

# Squish for Unix reads an area's path and an Include's name with the drive
# letter cut off and every \ a /: K:\...\A and \...\B name the absolute
# folder, post\c and Include sub\areas.cfg are taken from the
# configuration's folder.
t_dos_paths_read_as_on_unix() {  # a short name: the path stays under 80
  unixmodes || { skip "the paths of Squish for Unix"; return; }
  mkdir -p post sub
  mkbase post/a 10 0 0 2
  mkbase post/b 10 0 0 3
  mkbase post/c 10 0 0 4
  local dos="${PWD//\//\\}"
  put squish.cfg "EchoArea A K:$dos\\post\\a -\$m10 1:1/1"$'\n'"EchoArea B $dos\\post\\b -\$m10 1:1/2"$'\nInclude sub\\areas.cfg\n'
  put sub/areas.cfg $'EchoArea C post\\c -$m10 1:1/3\n'
  run squish.cfg --list
  status_is 0
  grep -qE '^A +Squish +10 +0 +0 +found +10 +0 +0 +2 ' out || fail "A: $(cat out)"
  grep -qE '^B +Squish +10 +0 +0 +found +10 +0 +0 +3 ' out || fail "B: $(cat out)"
  grep -qE '^C +Squish +10 +0 +0 +found +10 +0 +0 +4 ' out || fail "C: $(cat out)"
  printf '20 5 9' >input
  run squish.cfg all -w --apply
  status_is 0
  out_line "A: 20 5 9 (was 10 0 0)"
  out_line "B: 20 5 9 (was 10 0 0)"
  out_line "C: 20 5 9 (was 10 0 0)"
  [ "$(od -An -tu4 -j124 -N4 post/c.sqd | tr -d ' ')" = 20 ] || fail "post/c.sqd not set"
  grep -qF 'EchoArea C post\c -$m20 -$s5 -$d9 1:1/3' sub/areas.cfg || fail "the included file: $(cat sub/areas.cfg)"
}

# SQPACK holds flock(LOCK_SH) on a base while it packs, and renames its copy
# over it after: a header set meanwhile would be lost, so the base is in
# use. Without -w the run says that the configuration keeps the old limits.
t_apply_leaves_a_base_another_process_holds_with_flock() {
  unixmodes || { skip "flock is a POSIX lock"; return; }
  command -v flock >/dev/null || { skip "flock(1) is needed to hold the lock"; return; }
  heldandfree HELD held
  (exec 9<msg/held.sqd && flock -s 9 && : >held.ready && for _ in $(seq 200); do [ -e held.done ] && break; sleep 0.05; done) &
  local holder=$! i
  for i in $(seq 100); do [ -e held.ready ] && break; sleep 0.05; done
  [ -e held.ready ] || fail "the holder did not take its lock"
  printf '19 9 9' >input
  run squish.cfg all --apply
  : >held.done
  wait "$holder"
  status_is 2
  out_line "HELD: in use"
  out_line "FREE: 19 9 9 (was 1 1 1)"
  out_line "Bases set: 1"
  err_has "morvil: HELD: the base was not set: in use"
  cmp -s msg/held.sqd held.before || fail "msg/held.sqd changed under SQPACK's lock"
  out_line "The configuration still holds the old limits, which the tosser puts back into the bases at its next toss; -w writes the new ones"
  out_line "The bases are set; SETSQ.BAT is the record of what was set"
  samedos squish.cfg $'EchoArea HELD msg/held -$ 1:1/1\nEchoArea FREE msg/free -$ 1:1/2\n'
}

runall
