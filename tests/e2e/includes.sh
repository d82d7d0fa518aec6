# Configurations that include other files: the areas of an included file are
# handled where its Include line stands, every file that changes is
# rewritten (or kept as a copy) with its own line ends, and includes that
# cannot be followed stop the run before anything is written.
source "$(dirname "$0")/lib.sh"

# fixture: squish.cfg (CR LF) includes areas.cfg (LF) by a relative name,
# which includes sub/deep.cfg by an absolute one. SHARED is defined twice.
fixture() {
  mkdir -p sub
  MAIN=$'; main\r\nEchoArea MAIN.ONE c:\\msg\\one -$m100 1:1/1\r\ninclude areas.cfg\r\n'
  MAIN+=$'EchoArea SHARED c:\\msg\\shared -$m10 1:1/2\r\nEchoArea MAIN.TWO c:\\msg\\two -$ 1:1/3\r\n'
  AREAS=$'EchoArea INC.ONE c:\\msg\\inc1 -$d30 1:1/4\nEchoArea INC.PASS c:\\msg\\pass -$ -0 1:1/5\n'
  AREAS+=$'EchoArea INC.MSG c:\\msg\\incmsg 1:1/6\nINCLUDE '"$PWD"$'/sub/deep.cfg\n'
  AREAS+=$'EchoArea SHARED c:\\msg\\shared -$m20 1:1/7\n'
  DEEP=$'EchoArea DEEP.ONE c:\\msg\\deep -$ 1:1/8\n'
  printf '%s' "$MAIN" >squish.cfg
  printf '%s' "$AREAS" >areas.cfg
  printf '%s' "$DEEP" >sub/deep.cfg
}

# The fixture with every Squish area at 4 2 3.
UMAIN=$'; main\r\nEchoArea MAIN.ONE c:\\msg\\one -$m4 -$s2 -$d3 1:1/1\r\ninclude areas.cfg\r\n'
UMAIN+=$'EchoArea SHARED c:\\msg\\shared -$m4 -$s2 -$d3 1:1/2\r\nEchoArea MAIN.TWO c:\\msg\\two -$ -$m4 -$s2 -$d3 1:1/3\r\n'
# uareas: sets UAREAS to areas.cfg with its areas at 4 2 3.
uareas() {
  UAREAS=$'EchoArea INC.ONE c:\\msg\\inc1 -$d3 -$m4 -$s2 1:1/4\nEchoArea INC.PASS c:\\msg\\pass -$ -0 1:1/5\n'
  UAREAS+=$'EchoArea INC.MSG c:\\msg\\incmsg 1:1/6\nINCLUDE '"$PWD"$'/sub/deep.cfg\n'
  UAREAS+=$'EchoArea SHARED c:\\msg\\shared -$m4 -$s2 -$d3 1:1/7\n'
}
UDEEP=$'EchoArea DEEP.ONE c:\\msg\\deep -$ -$m4 -$s2 -$d3 1:1/8\n'
UBAT=$'SQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\inc1 4 2 3\nSQSET c:\\msg\\deep 4 2 3\n'
UBAT+=$'SQSET c:\\msg\\shared 4 2 3\nSQSET c:\\msg\\shared 4 2 3\nSQSET c:\\msg\\two 4 2 3\n'

t_all_with_w_rewrites_every_file_in_reading_order() {
  fixture
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 0
  grep -qF "Resetting for 9  frigging areas....." out || fail "the count does not take in the included areas: $(cat out)"
  same squish.cfg "$UMAIN"
  uareas
  same areas.cfg "$UAREAS"
  same sub/deep.cfg "$UDEEP"
  samedos setsq.bat "$UBAT"
  same squish.cfg.bak "$MAIN"
  same areas.cfg.bak "$AREAS"
  same sub/deep.cfg.bak "$DEEP"
  grep -qF "A previous version is kept in areas.cfg.bak" out || fail "no word of the included backup: $(cat out)"
  absent squish.zel
  absent areas.zel
}

t_all_with_a_keeps_a_copy_of_each_changed_file() {
  fixture
  printf '4 2 3' >input
  run squish.cfg all -a
  status_is 0
  same squish.zel "$UMAIN"
  uareas
  same areas.zel "$UAREAS"
  same deep.zel "$UDEEP"
  samedos setsq.bat "$UBAT"
  same squish.cfg "$MAIN"
  same areas.cfg "$AREAS"
  same sub/deep.cfg "$DEEP"
  grep -qF "The new areas.cfg is kept as areas.zel" out || fail "no word of areas.zel: $(cat out)"
  grep -qF "The new $PWD/sub/deep.cfg is kept as deep.zel" out || fail "no word of deep.zel: $(cat out)"
}

t_area_by_area_goes_into_the_included_files() {
  local option
  for option in -w -a; do
    rm -f ./*.zel ./*.bak sub/*.bak setsq.bat
    fixture
    # MAIN.ONE, INC.ONE, then Escape at DEEP.ONE's key.
    printf '5\n\n\nk\n\n0\nk7\n\n\n\033' >input
    run squish.cfg "$option"
    status_is 0
    grep -c "^Current Squish.cfg Line" out | grep -qx 3 || fail "not three areas shown: $(grep -A1 '^Current' out)"
    local main=squish.cfg areas=areas.cfg deep=sub/deep.cfg
    [ "$option" = -a ] && main=squish.zel areas=areas.zel deep=deep.zel
    same "$main" $'; main\r\nEchoArea MAIN.ONE c:\\msg\\one -$m5 1:1/1\r\ninclude areas.cfg\r\nEchoArea SHARED c:\\msg\\shared -$m10 1:1/2\r\nEchoArea MAIN.TWO c:\\msg\\two -$ 1:1/3\r\n'
    same "$areas" "${AREAS/EchoArea INC.ONE c:\\msg\\inc1 -\$d30/EchoArea INC.ONE c:\\msg\\inc1 -\$}"
    same "$deep" $'EchoArea DEEP.ONE c:\\msg\\deep -$ -$m7 1:1/8\n'
    samedos setsq.bat $'SQSET c:\\msg\\one 5 0 0\nSQSET c:\\msg\\inc1 0 0 0\nSQSET c:\\msg\\deep 7 0 0\n'
  done
}

t_one_area_changes_every_definition_in_every_file() {
  local option
  for option in -w -a; do
    rm -f ./*.zel ./*.bak sub/*.bak setsq.bat
    fixture
    printf '40\n\n\n' >input
    run squish.cfg shared "$option"
    status_is 0
    grep -qF "SHARED is defined on 2 lines; all of them were changed" out || fail "no count of the definitions: $(cat out)"
    local main=squish.cfg areas=areas.cfg
    [ "$option" = -a ] && main=squish.zel areas=areas.zel
    same "$main" "${MAIN/EchoArea SHARED c:\\msg\\shared -\$m10/EchoArea SHARED c:\\msg\\shared -\$m40}"
    same "$areas" "${AREAS/EchoArea SHARED c:\\msg\\shared -\$m20/EchoArea SHARED c:\\msg\\shared -\$m40}"
    same sub/deep.cfg "$DEEP"
    absent sub/deep.cfg.bak
    absent deep.zel
    samedos setsq.bat $'SQSET c:\\msg\\shared 40 0 0\nSQSET c:\\msg\\shared 40 0 0\n'
  done
  run squish.cfg inc.msg -w
  status_is 3
  grep -qF "INC.MSG is a *.MSG area" out || fail "the *.MSG area was not named: $(cat out)"
}

t_the_list_follows_includes_in_reading_order() {
  fixture
  run squish.cfg --list
  status_is 0
  # SHARED, defined in areas.cfg and again after it, is one area: its row
  # stands at its first line with the Number of its last.
  [ "$(awk 'NR > 1 && NF {print $1}' out | head -7 | tr '\n' ' ')" = "MAIN.ONE INC.ONE INC.PASS INC.MSG DEEP.ONE SHARED MAIN.TWO " ] ||
    fail "the areas in reading order: $(cat out)"
  grep -qE '^SHARED +Squish +10 +0 +0 +no base$' out || fail "SHARED's merged limits: $(cat out)"
  grep -qF "7 areas, 5 Squish areas, 0 bases found" out || fail "totals: $(cat out)"
}

# refused ARG...: the run stops with status 2, naming the include, and
# changes nothing.
refused() {
  local want=$1
  shift
  local before
  before=$(cat squish.cfg areas.cfg 2>/dev/null | md5sum)
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 2
  err_has "$want"
  [ "$(cat squish.cfg areas.cfg 2>/dev/null | md5sum)" = "$before" ] || fail "a file changed"
  absent setsq.bat
  absent squish.cfg.bak
  no_temporaries
}

t_includes_that_cannot_be_followed_are_refused() {
  printf 'EchoArea A a -$ 1:1/1\r\ninclude missing.cfg\r\n' >squish.cfg
  refused "missing.cfg (included by squish.cfg line 2): cannot be found"
  printf 'include c:\\squish\\areas.cfg\r\n' >squish.cfg
  if unixmodes; then
    # Read as Squish for Unix reads it: the drive cut off, \ a /.
    refused "c:\\squish\\areas.cfg (included by squish.cfg line 1): cannot be found (/squish/areas.cfg: "
  else
    refused "c:\\squish\\areas.cfg (included by squish.cfg line 1): cannot be found"
  fi
  mkdir folder.cfg
  printf 'include folder.cfg\r\n' >squish.cfg
  refused "folder.cfg (included by squish.cfg line 1): not a regular file"
  printf 'EchoArea A a -$ 1:1/1\r\ninclude areas.cfg\r\n' >squish.cfg
  printf 'include squish.cfg\n' >areas.cfg
  refused "squish.cfg (included by areas.cfg line 1): includes itself"
}

t_seventeen_levels_of_includes_are_refused() {
  local i
  printf 'include l1.cfg\n' >squish.cfg
  for i in $(seq 1 16); do printf 'EchoArea L%d l%d -$ 1:1/1\ninclude l%d.cfg\n' "$i" "$i" $((i + 1)) >"l$i.cfg"; done
  printf 'EchoArea L17 l17 -$ 1:1/1\n' >l17.cfg
  cp squish.cfg areas.cfg
  refused "l17.cfg (included by l16.cfg line 2): nested deeper than 16 levels"
  # Sixteen levels are followed.
  printf 'EchoArea L16 l16 -$ 1:1/1\n' >l16.cfg
  printf '4 2 3' >input
  run squish.cfg all -a
  status_is 0
  samedos setsq.bat "$(for i in $(seq 1 16); do printf 'SQSET l%d 4 2 3\n' "$i"; done)"$'\n'
}

# A -w run that changes no limit leaves every file as it is, even the lines
# an earlier run did not rewrite, and the backup of the last run that
# changed a limit; the next run that changes one replaces it.
t_a_run_that_changes_no_limit_changes_no_file() {
  fixture
  printf '5\n\n\n\033' >input
  run squish.cfg -w
  status_is 0
  local main1 areas1 deep1 bat1
  main1=$(cat squish.cfg; echo .) areas1=$(cat areas.cfg; echo .) deep1=$(cat sub/deep.cfg; echo .)
  bat1=$(cat setsq.bat; echo .)
  same areas.cfg "$AREAS"
  # Every area once more, every answer empty.
  printf '\n\n\nk%.0s' 4 2 3 4 5 6 >input
  run squish.cfg -w
  status_is 0
  grep -c "^Current Squish.cfg Line" out | grep -qx 6 || fail "not every area was shown: $(cat out)"
  # Nor setsq.bat: the first run's is left for the operator to run.
  same setsq.bat "${bat1%.}"
  same squish.cfg "${main1%.}"
  same areas.cfg "${areas1%.}"
  same sub/deep.cfg "${deep1%.}"
  same squish.cfg.bak "$MAIN"
  absent areas.cfg.bak
  local name
  for name in squish.cfg areas.cfg "$PWD/sub/deep.cfg"; do
    out_line "No limit changed: $name is left as it is."
  done
  ! grep -q "kept in" out || fail "a backup is named: $(cat out)"
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 0
  same squish.cfg "$UMAIN"
  same squish.cfg.bak "${main1%.}"
  same areas.cfg.bak "$AREAS"
  ! grep -q "No limit changed" out || fail "a changed file is said to be left: $(cat out)"
}

# A run without -a leaves no squish.zel nor a copy of an included file that
# an earlier -a run kept.
t_a_plain_run_removes_the_copies_of_an_earlier_run() {
  fixture
  printf '4 2 3' >input
  run squish.cfg all -a
  status_is 0
  same squish.zel "$UMAIN"
  printf '8 5 6' >input
  run squish.cfg all
  status_is 0
  absent squish.zel
  absent areas.zel
  absent deep.zel
  samedos setsq.bat "${UBAT//4 2 3/8 5 6}"
  same squish.cfg "$MAIN"
}

# Squish reads a file again at each Include line that names it: its areas
# count in their tags each time, its lines are written once, and the file
# is replaced once, with one backup.
t_a_file_included_twice_is_read_at_each_include() {
  put squish.cfg $'include twice.cfg\nEchoArea TWICE c:\\msg\\twice -f 1:1/1\nINCLUDE twice.cfg\n'
  printf '%s' $'EchoArea TWICE c:\\msg\\twice -$m5 1:1/2\n' >twice.cfg
  printf '19 8 7' >input
  run squish.cfg all -w
  status_is 0
  samedos squish.cfg $'include twice.cfg\nEchoArea TWICE c:\\msg\\twice -f -$m19 -$s8 -$d7 1:1/1\nINCLUDE twice.cfg\n'
  same twice.cfg $'EchoArea TWICE c:\\msg\\twice -$m19 -$s8 -$d7 1:1/2\n'
  same twice.cfg.bak $'EchoArea TWICE c:\\msg\\twice -$m5 1:1/2\n'
  samedos setsq.bat $'SQSET c:\\msg\\twice 19 8 7\nSQSET c:\\msg\\twice 19 8 7\n'
  [ "$(grep -c 'twice.cfg.bak' out)" = 1 ] || fail "the file is not published once: $(cat out)"
  no_temporaries
}

runall
