# --diff: the run asks as usual and writes nothing; its output, given to
# GNU patch as the guide says, makes of a copy of the folder exactly what
# -w makes of it.
source "$(dirname "$0")/lib.sh"

MAIN=$'; test configuration\nAddress 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\n'
REST=$'EchoArea FOUR c:\\msg\\four -$m10 -$d5 1:1/3\nOrigin Somewhere\nNetArea NETMAIL c:\\msg\\netmail\n'
REST+=$'EchoArea PUBLIC c:\\msg\\public 1:1/7\nSysOp A. Sysop\nLogLevel 4\nEchoArea FIVE c:\\msg\\five -$ 1:1/4\n'
AREAS=$'; included areas\nEchoArea TWO c:\\msg\\two -$s3 1:1/5\nEchoArea THREE c:\\msg\\three -$m7 1:1/6\n'

# write FILE TEXT ENDS: TEXT into FILE with LF or CR LF line ends.
write() { if [ "$3" = crlf ]; then crlf "$2" >"$1"; else printf '%s' "$2" >"$1"; fi; }

# fixture ENDS INCLUDE: the folder cfg with the configuration, and with
# INCLUDE=yes a relative Include of inc/areas.cfg.
fixture() {
  rm -rf cfg
  mkdir -p cfg/inc
  if [ "$2" = yes ]; then
    write cfg/squish.cfg "$MAIN"$'Include inc/areas.cfg\n'"$REST" "$1"
    write cfg/inc/areas.cfg "$AREAS" "$1"
  else
    write cfg/squish.cfg "$MAIN$REST" "$1"
  fi
}

# snapshot DIR: every name, and every file's size, time, mode and content.
snapshot() {
  (cd "$1" && find . -printf '%p %y\n' | sort && find . -type f -printf '%p %s %T@ %m\n' | sort &&
    find . -type f -exec md5sum {} + | sort)
}

# diffrun ARGS...: morvil ARGS run in cfg with the input 'input'; stdout to
# 'out', stderr to 'err'.
diffrun() {
  (cd cfg && "$MORVIL" "$@" <../input >../out 2>../err)
  status=$?
}

# check_diff INPUT MODE...: runs "morvil squish.cfg MODE... --diff" in cfg,
# with and without -w, and checks that it changes nothing there, that the
# diff applies to a copy with the guide's command, giving exactly what
# "morvil squish.cfg MODE... -w" gives, and that it shows setsq.bat's lines.
check_diff() {
  printf '%s' "$1" >input
  shift
  snapshot cfg >before
  diffrun squish.cfg "$@" --diff
  status_is 0
  no_thanks
  snapshot cfg | cmp -s before - || fail "--diff changed the folder: $(snapshot cfg | diff before -)"
  sed -n '/^--- /,$p' out >diff.txt
  [ -s diff.txt ] || fail "no diff shown: $(cat out)"
  # The same diff with -w, which only changes what the prompts say.
  diffrun squish.cfg "$@" -w --diff
  status_is 0
  sed -n '/^--- /,$p' out | cmp -s diff.txt - || fail "the diff with -w differs: $(sed -n '/^--- /,$p' out | diff diff.txt -)"
  snapshot cfg | cmp -s before - || fail "-w --diff changed the folder"

  rm -rf patched written
  cp -a cfg patched
  cp -a cfg written
  (cd written && "$MORVIL" squish.cfg "$@" -w <../input >/dev/null 2>../werr) || fail "-w failed: $(cat werr)"
  (cd patched && patch -p0 --binary <../out >../patch.log 2>&1) || fail "patch failed: $(cat patch.log)"
  tr -d '\r' <written/setsq.bat | cmp -s - <(sed -n '/^setsq.bat would hold:$/,$p' out | tail -n +2) ||
    fail "the SQSET lines shown are not setsq.bat's: $(cat out)"
  rm -f written/setsq.bat written/*.bak written/inc/*.bak
  diff -r patched written >tree.diff || fail "patched and written differ: $(cat tree.diff)"
}

# Every mode, with and without an included file, with CR LF and LF.
t_diff_applies_as_w_writes_in_every_mode() {
  local ends include
  for ends in crlf lf; do
    for include in no yes; do
      echo "  $ends, include: $include"
      fixture "$ends" "$include"
      # Area by area: two areas answered, then Escape at the key.
      check_diff $'11\n\n\n 22\n0\n\n\033'
      check_diff $'400 0 45\n' all
      check_diff $'\n\n9\n' FOUR
      # No limit changed: -w leaves every file, so the diff shows none.
      printf '\n\n\n' >input
      snapshot cfg >before
      diffrun squish.cfg '*' -w --diff
      status_is 0
      grep -qxF "The configuration would not change." out || fail "a diff shown: $(cat out)"
      diffrun squish.cfg '*' -w
      snapshot cfg | grep -v setsq.bat | cmp -s <(grep -v setsq.bat before) - || fail "-w changed a file"
      rm -f cfg/setsq.bat
      if [ "$include" = yes ]; then check_diff $'\n5\n\n' three; fi
    done
  done
}

# The output byte for byte, the same on every system: a CR LF main file with
# text after its end-of-file mark, and an LF file without a last line end.
t_diff_output_exactly() {
  mkdir -p cfg/inc
  printf '; main\r\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\r\nInclude inc/areas.cfg\r\nAddress 1:1/1\r\n\032EchoArea HIDDEN h -$m4 1:1/9\r\n' \
    >cfg/squish.cfg
  printf '; areas\nEchoArea TWO c:\\msg\\two -$s3 1:1/5\nEchoArea THREE c:\\msg\\three -$m7 1:1/6' >cfg/inc/areas.cfg
  printf '4 2 3\n' >input
  diffrun squish.cfg all --diff
  status_is 0
  e_reading squish.cfg
  e $' \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\nNumber:   Keep:   Days: \nResetting for 4  frigging areas.....\n\n'
  e $'--- squish.cfg\n+++ squish.cfg\n@@ -1,5 +1,5 @@\n ; main\r\n-EchoArea ONE c:\\msg\\one -$m100 1:1/2\r\n'
  e $'+EchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:1/2\r\n Include inc/areas.cfg\r\n Address 1:1/1\r\n'
  e $' \032EchoArea HIDDEN h -$m4 1:1/9\r\n'
  e $'--- inc/areas.cfg\n+++ inc/areas.cfg\n@@ -1,3 +1,3 @@\n ; areas\n-EchoArea TWO c:\\msg\\two -$s3 1:1/5\n'
  e $'-EchoArea THREE c:\\msg\\three -$m7 1:1/6\n\\ No newline at end of file\n'
  e $'+EchoArea TWO c:\\msg\\two -$s2 -$m4 -$d3 1:1/5\n'
  e $'+EchoArea THREE c:\\msg\\three -$m4 -$s2 -$d3 1:1/6\n\\ No newline at end of file\n'
  e $'\nsetsq.bat would hold:\nSQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\two 4 2 3\nSQSET c:\\msg\\three 4 2 3\n'
  same out "$E"
  same err ""
  check_diff $'4 2 3\n' all
}

# The guide's way: the diff saved to a file from another folder, then
# applied in the configuration's folder.
t_diff_of_a_configuration_elsewhere() {
  fixture crlf yes
  cp -a cfg copy
  printf '9 6 7\n' >input
  "$MORVIL" cfg/squish.cfg all --diff <input >changes.diff 2>err
  status=$?
  status_is 0
  grep -qx -- '--- squish.cfg' changes.diff || fail "the main file is not named from its folder: $(grep -- '^---' changes.diff)"
  grep -qx -- '+++ inc/areas.cfg' changes.diff || fail "the included file is not named from the folder: $(grep -- '^---' changes.diff)"
  absent setsq.bat
  (cd copy && patch -p0 --binary <../changes.diff >../patch.log 2>&1) || fail "patch failed: $(cat patch.log)"
  (cd cfg && "$MORVIL" squish.cfg all -w <../input >/dev/null 2>&1)
  cmp -s copy/squish.cfg cfg/squish.cfg || fail "the patched squish.cfg is not what -w writes"
  cmp -s copy/inc/areas.cfg cfg/inc/areas.cfg || fail "the patched inc/areas.cfg is not what -w writes"
}

# A file outside the configuration's folder goes by its absolute path, also
# when a relative name leads there; an absolute name inside it by its name
# there.
t_diff_names_files_outside_by_their_absolute_path() {
  unixmodes || { skip "wine shows absolute paths as Windows names"; return; }
  mkdir -p cfg outside
  printf 'EchoArea OUT c:\\msg\\out -$m4 1:1/1\n' >outside/far.cfg
  printf 'EchoArea UP c:\\msg\\up -$m4 1:1/1\n' >outside/up.cfg
  printf 'EchoArea NEAR c:\\msg\\near -$m4 1:1/1\n' >cfg/near.cfg
  printf 'Include %s\nInclude %s\nInclude ../outside/up.cfg\n' "$PWD/outside/far.cfg" "$PWD/cfg/near.cfg" >cfg/squish.cfg
  printf '2 0 0\n' >input
  diffrun squish.cfg all --diff
  status_is 0
  local far
  far=$(realpath outside)
  E=$'--- '"$PWD/outside/far.cfg"$'\n--- near.cfg\n--- '"$far/up.cfg"$'\n'
  grep -- '^--- ' out >names
  same names "$E"
}

# A tag not found: its text and status, and nothing written.
t_diff_of_a_tag_not_found() {
  fixture crlf yes
  snapshot cfg >before
  : >input
  diffrun squish.cfg NOSUCH -w --diff
  status_is 3
  grep -q "AreaTag:  NOSUCH was NOT found." out || fail "no not-found text: $(cat out)"
  ! grep -q -- '^--- ' out || fail "a diff for a tag not found"
  snapshot cfg | cmp -s before - || fail "the folder changed"
}

runall
