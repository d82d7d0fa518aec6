# The faults a Windows system shows, run on morvil.exe under wine: a folder
# in the way of squish.zel, a folder named as the
# configuration, a full disk where one can be arranged, another program
# holding a file open, a linked configuration, the file's own attributes,
# names that are not UTF-8 and the folder's lock. MORVIL_WINHOLD names the
# reader that holds a file open (tests/winhold.cpp).
source "$(dirname "$0")/lib.sh"

CFG=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\n'
NEW=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:1/2\nEchoArea TWO c:\\msg\\two -$ -$m4 -$s2 -$d3 1:1/3\n'

t_a_folder_in_the_way_of_squish_zel() {
  put squish.cfg "$CFG"
  mkdir squish.zel
  printf '4 2 3' >input
  run squish.cfg all -a
  status_is 2
  err_has "squish.zel: Is a directory"
  no_thanks
  samedos squish.cfg "$CFG"
  no_temporaries
}

t_a_folder_as_the_configuration() {
  mkdir folder.cfg
  run folder.cfg -w
  status_is 1
  err_has "folder.cfg: not a regular file"
  grep -qF "FILE NOT FOUND" out || fail "no FILE NOT FOUND: $(cat out)"
}

t_a_full_disk() {
  mountsmall small || return
  trap 'umount small' RETURN
  bigcfg 900 >cfg.txt
  put small/squish.cfg "$(cat cfg.txt)"$'\n'
  cp small/squish.cfg before
  printf '4 2 3' >input
  run small/squish.cfg all -w
  status_is 2
  no_thanks
  cmp -s small/squish.cfg before || fail "the configuration changed"
  [ "$(ls -A small)" = squish.cfg ] || fail "stray files beside the configuration: $(ls -A small)"
}

t_the_configuration_named_with_backslashes_and_a_drive() {
  mkdir -p sub
  put sub/squish.cfg "$CFG"
  printf '4 2 3' >input
  local dos
  dos=$(WINEDEBUG=-all winepath -w "$PWD/sub/squish.cfg" 2>/dev/null | tr -d '\r')
  [ -n "$dos" ] || { skip "winepath gives no Windows path"; return; }
  run "$dos" all -w
  status_is 0
  samedos sub/squish.cfg "$NEW"
  run 'sub\squish.cfg' all -w
  status_is 0
  samedos sub/squish.cfg "$NEW"
}

t_a_file_name_beyond_ascii() {
  put "réseau.cfg" "$CFG"
  printf '4 2 3' >input
  run "réseau.cfg" all -w
  status_is 0
  samedos "réseau.cfg" "$NEW"
  samedos "réseau.cfg.bak" "$CFG"
}

# Three files: squish.cfg includes inc.cfg and other.cfg, one area each.
MAIN3=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nInclude inc.cfg\nInclude other.cfg\n'
INC3=$'EchoArea INC c:\\msg\\inc -$m100 1:1/3\n'
OTHER3=$'EchoArea OTHER c:\\msg\\other -$m100 1:1/4\n'
NMAIN3=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:1/2\nInclude inc.cfg\nInclude other.cfg\n'
NINC3=$'EchoArea INC c:\\msg\\inc -$m4 -$s2 -$d3 1:1/3\n'
NOTHER3=$'EchoArea OTHER c:\\msg\\other -$m4 -$s2 -$d3 1:1/4\n'
three() {
  put squish.cfg "$MAIN3"
  put inc.cfg "$INC3"
  put other.cfg "$OTHER3"
}

# hold FILE SHARING: another program opens FILE for reading, sharing it as
# winhold's SHARING says, and keeps it open until letgo.
hold() {
  mkfifo hold.in
  wine "$MORVIL_WINHOLD" "$1" "$2" <hold.in >hold.out 2>&1 &
  holder=$!
  exec 7>hold.in
  inside hold.out holding && return 0
  fail "the reader did not open $1: $(cat hold.out)"
  return 1
}
letgo() {
  exec 7>&-
  wait "$holder"
  rm -f hold.in hold.out
}
# only FILE...: the folder holds exactly these files (and the run's own
# input and output).
only() {
  local want have
  want=$(printf '%s\n' err input out "$@" | sort | tr '\n' ' ')
  have=$(ls -A | sort | tr '\n' ' ')
  [ "$have" = "$want" ] || fail "the folder holds: $have; expected: $want"
}

t_another_program_holding_an_included_file() {
  [ -n "${MORVIL_WINHOLD:-}" ] || { skip "no reader program (MORVIL_WINHOLD)"; return; }
  # A reader that does not share delete keeps every file from being
  # replaced: the run replaces none, and says which file is held. One
  # that shares delete lets each be replaced under it.
  local sharing
  for sharing in read readwrite all; do
    rm -rf -- * .[!.]*
    three
    printf '4 2 3' >input
    hold inc.cfg "$sharing" || return
    run squish.cfg all -w
    letgo
    if [ "$sharing" = all ]; then
      status_is 0
      samedos squish.cfg "$NMAIN3"
      samedos inc.cfg "$NINC3"
      samedos other.cfg "$NOTHER3"
      samedos inc.cfg.bak "$INC3"
      only squish.cfg inc.cfg other.cfg squish.cfg.bak inc.cfg.bak other.cfg.bak setsq.bat
    else
      status_is 2
      err_has "inc.cfg: another program has it open and does not let it be replaced"
      no_thanks
      samedos squish.cfg "$MAIN3"
      samedos inc.cfg "$INC3"
      samedos other.cfg "$OTHER3"
      # No backup, no second name of the held file, nothing of wine's own.
      only squish.cfg inc.cfg other.cfg
    fi
  done
}

t_a_linked_configuration_stays_a_link() {
  # wine cannot make a Windows symbolic link (its CreateSymbolicLinkW and
  # mklink make nothing), but shows a POSIX one as one.
  linkedrun
  grep -qF 'real\squish.cfg.bak' out || fail "the backup is not named where it is: $(cat out)"
  no_temporaries
}

# attributes FILE: the letters wine's attrib shows for FILE.
attributes() { WINEDEBUG=-all wine cmd /c attrib "$1" | tr -d '\r' | cut -c1-12 | tr -d ' '; }

t_a_replaced_file_keeps_its_attributes() {
  three
  local f
  for f in squish.cfg inc.cfg; do
    WINEDEBUG=-all wine cmd /c attrib +h "$f" >/dev/null
    WINEDEBUG=-all wine cmd /c attrib +s "$f" >/dev/null
  done
  [ "$(attributes inc.cfg)" = ASH ] || { skip "wine keeps no attributes here: $(attributes inc.cfg)"; return; }
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 0
  samedos inc.cfg "$NINC3"
  for f in squish.cfg inc.cfg; do
    [ "$(attributes "$f")" = ASH ] || fail "$f has lost its attributes: $(attributes "$f")"
  done
  [ "$(attributes other.cfg)" = A ] || fail "other.cfg took attributes it did not have: $(attributes other.cfg)"
}

t_an_include_name_that_is_not_utf8() {
  # A DOS code page's letter (CP437 e acute) in an Include line: no file
  # of another name is looked for.
  put squish.cfg $'Address 1:1/1\nInclude r\x82seau.cfg\n'
  put "r"$'\xef\xbf\xbd'"seau.cfg" "$INC3"
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 2
  err_has $'r\x82seau.cfg: not valid UTF-8'
  samedos squish.cfg $'Address 1:1/1\nInclude r\x82seau.cfg\n'
  no_temporaries
}

t_the_folder_lock_is_a_file_in_the_folder() {
  [ -n "${MORVIL_WINHOLD:-}" ] || { skip "no reader program (MORVIL_WINHOLD)"; return; }
  put squish.cfg "$CFG"
  printf '4 2 3' >input
  # Held by another: the run stops before anything is written.
  : >morvil.lock
  hold morvil.lock read || return
  run squish.cfg all -w
  letgo
  status_is 2
  err_has "another morvil is writing setsq.bat and squish.zel in this folder"
  absent setsq.bat
  samedos squish.cfg "$CFG"
  # One the operator made stays; one a lost run left (hidden, empty) goes.
  printf 'mine' >morvil.lock
  run squish.cfg all -a
  status_is 0
  same morvil.lock mine
  rm morvil.lock setsq.bat squish.zel
  : >morvil.lock
  WINEDEBUG=-all wine cmd /c attrib +h morvil.lock >/dev/null
  run squish.cfg all -a
  status_is 0
  absent morvil.lock
}

runall
