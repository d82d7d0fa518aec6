# Limits given without the dialogue: --set in each mode gives what the same
# answers typed at the prompts give, files and bases alike, without reading
# standard input; a word that cannot be used changes nothing; a policy file
# over a configuration with an Include and a tag on two lines gives each
# area its last matching rule, and a line that cannot be read stops the run.
source "$(dirname "$0")/lib.sh"

# fixture: squish.cfg (CR LF) including areas.cfg (LF). DUP is defined in
# both: Squish reads it with Number 300 and Keep 40. PASS is a
# pass-through area, which no mode changes.
MAIN=$'Address 1:234/5\r\nEchoArea RU.OS2 msg/ruos2 -$m200 -$s20 1:1/1\r\n'
MAIN+=$'EchoArea TECH msg/tech -$m1000 -$s100 -$d90 1:1/2\r\ninclude areas.cfg\r\n'
MAIN+=$'EchoArea DUP msg/dup -$s40 1:1/5\r\nEchoArea PASS msg/pass -0 -$m9 1:1/6\r\n'
AREAS=$'EchoArea RU.LOCAL msg/rulocal -$d7 1:1/3\nEchoArea DUP msg/dup -$m300 1:1/4\n'
# fixture [FOLDER]: the two files, and a base for each Squish area.
fixture() {
  local dir=${1:-.}
  mkdir -p "$dir/msg"
  printf '%s' "$MAIN" >"$dir/squish.cfg"
  printf '%s' "$AREAS" >"$dir/areas.cfg"
  mkbase "$dir/msg/ruos2" 1 1 1 0
  mkbase "$dir/msg/tech" 1000 100 90 0
  mkbase "$dir/msg/rulocal" 0 0 7 0
  mkbase "$dir/msg/dup" 9 9 9 0
}

# unread ARG...: runs morvil in the current folder with standard input
# from 'input' held open here, and fails when the run read any of it.
unread() {
  printf 'garbage that no prompt may take\n' >input
  exec 7<input
  "$MORVIL" "$@" <&7 >out 2>err
  status=$?
  local pos
  pos=$(awk '/^pos:/ {print $2}' /proc/$BASHPID/fdinfo/7)
  exec 7<&-
  [ "$pos" = 0 ] || fail "$*: standard input was read ($pos bytes)"
}

# Each row: the mode word, --set's word, and the answers that give the same
# at the prompts of the mode in the last field. Both runs go with -w and
# --apply; every file they leave, the bases' headers included, must agree.
t_set_gives_what_the_same_answers_give() {
  local mode word answers asked
  while IFS='|' read -r mode word answers asked; do
    echo "  $mode --set $word"
    rm -rf set asked
    fixture set
    fixture asked
    (cd set && unread squish.cfg "$mode" --set "$word" -w --apply; status_is 0)
    grep -qF "Thankyou for Using Morvil" set/out || fail "no closing text: $(cat set/out)"
    ! grep -qE "New Settings|UNIVERSAL" set/out || fail "a prompt was shown: $(cat set/out)"
    grep -qE "^Setting [0-9]+ areas?: " set/out || fail "no line says what is set: $(cat set/out)"
    printf "$answers" >asked/input
    (cd asked && "$MORVIL" squish.cfg "$asked" -w --apply <input >out 2>err) || fail "the dialogue's run failed: $(cat asked/err)"
    rm -f set/out set/err set/input asked/out asked/err asked/input
    diff -r set asked >tree.diff || fail "--set $word and the answers differ: $(cat tree.diff)"
  done <<'ROWS'
all|500,,30|500\n\n30\n|*
all|0,,|0\n\n\n|*
all|50,10,5|50 10 5\n|all
RU.*|500,,|500\n\n\n|RU.*
tech|,,7|\n\n7\n|tech
DUP|,0,14|\n0\n14\n|DUP
ROWS
  # What was asked for shows in the files: Keep kept, Number removed.
  fixture kept
  (cd kept && unread squish.cfg all --set 500,,30 -w; status_is 0)
  samedos kept/setsq.bat $'SQSET msg/ruos2 500 20 30\nSQSET msg/tech 500 100 30\nSQSET msg/rulocal 500 0 30\nSQSET msg/dup 500 40 30\nSQSET msg/dup 500 40 30\n'
  grep -qxF "Setting 4 areas: Number 500, Keep as each area has it, Days 30....." kept/out || fail "$(cat kept/out)"
  fixture removed
  (cd removed && unread squish.cfg all --set 0,, -w; status_is 0)
  samedos removed/setsq.bat $'SQSET msg/ruos2 0 20 0\nSQSET msg/tech 0 100 90\nSQSET msg/rulocal 0 0 7\nSQSET msg/dup 0 40 0\nSQSET msg/dup 0 40 0\n'
  ! grep -q -- '-$m' removed/areas.cfg || fail "a Number is left: $(cat removed/areas.cfg)"
}

t_three_empty_fields_change_nothing() {
  fixture
  unread squish.cfg all --set ,, -w
  status_is 0
  e_reading squish.cfg
  e $'\n\nSetting 4 areas: every limit as each area has it.....'
  e $'\n\n................Thankyou for Using Morvil................\n'
  e $'No SQSET line was written; setsq.bat is left as it was.\n'
  e $'No limit changed: squish.cfg is left as it is.\nNo limit changed: areas.cfg is left as it is.\n\n'
  same out "$E"
  absent setsq.bat
  same squish.cfg "$MAIN"
  same areas.cfg "$AREAS"
  absent squish.cfg.bak
  absent areas.cfg.bak
}

# Each refused line: status 1, the reason on standard error, the usage text,
# and no file made or changed.
t_a_word_that_cannot_be_used_changes_nothing() {
  fixture
  local args why
  while IFS='|' read -r args why; do
    # shellcheck disable=SC2086
    unread squish.cfg $args
    status_is 1
    same err "morvil: $why"$'\n'
    same out "$USAGE"
    same squish.cfg "$MAIN"
    same areas.cfg "$AREAS"
    absent setsq.bat
    absent squish.zel
    absent squish.cfg.bak
  done <<'ROWS'
all --set 5x,, -w|--set 5x,,: Number: 5x is not a number
all --set ,70000, -w|--set ,70000,: Keep: 70000 refused: Squish keeps at most 65535
all --set 100,200, -w|--set 100,200,: Keep 200 is not at least 2 below Number 100: Squish would damage the base
all --set 1,2 -w|--set 1,2: three fields are needed, Number,Keep,Days (as in 500,,30), not 2
--set 500,,30 -w|--set needs a mode word (all, a tag or a pattern): area by area the limits are asked
ROWS
}

# --diff with --set applies with the guide's command to give what -w gives.
t_set_with_diff_applies_as_w_writes() {
  fixture cfg
  cp -a cfg patched
  cp -a cfg written
  (cd cfg && unread squish.cfg 'RU.*' --set 500,,30 --diff; status_is 0)
  (cd patched && patch -p0 --binary <../cfg/out >../patch.log 2>&1) || fail "patch failed: $(cat patch.log)"
  (cd written && unread squish.cfg 'RU.*' --set 500,,30 -w; status_is 0)
  rm -f written/out written/err written/input written/setsq.bat written/*.bak
  diff -r patched written >tree.diff || fail "patched and written differ: $(cat tree.diff)"
  grep -qxF "SQSET msg/ruos2 500 20 30" cfg/out || fail "setsq.bat's lines not shown: $(cat cfg/out)"
}

# The policy of a system: a rule for every area, then the groups, then one
# area; the last matching rule wins, '-' keeps, 0 removes.
POLICY=$'# 1:234/5\n*          -    -    60\nRU.*       100  -    -     # the busy ones\n'
POLICY+=$'ru.os2     500  -    30\r\nDUP        -    0    14\n\nR?.LOCAL   0    -    -\n'

t_policy_gives_each_area_its_last_matching_rule() {
  fixture
  printf '%s' "$POLICY" >limits.pol
  unread squish.cfg --policy limits.pol -w --apply
  status_is 0
  out_line "Setting 4 areas by the rules of limits.pol....."
  samedos setsq.bat $'SQSET msg/ruos2 500 20 30\nSQSET msg/tech 1000 100 60\nSQSET msg/rulocal 0 0 7\nSQSET msg/dup 300 0 14\nSQSET msg/dup 300 0 14\n'
  same squish.cfg.bak "$MAIN"
  same areas.cfg.bak "$AREAS"
  # Squish reads every area, and every base holds, what one area at a time
  # by --set gives, each run's files the next one's.
  fixture byhand
  (cd byhand && for step in "RU.OS2 500,,30" "TECH ,,60" "RU.LOCAL 0,," "DUP ,0,14"; do
    # shellcheck disable=SC2086
    set -- $step
    "$MORVIL" squish.cfg "$1" --set "$2" -w --apply </dev/null >out 2>err || echo "    FAIL: $step: $(cat err)"
  done)
  "$MORVIL" squish.cfg --list >list 2>&1
  (cd byhand && "$MORVIL" squish.cfg --list >list 2>&1)
  cmp -s list byhand/list || fail "the areas differ: $(diff list byhand/list)"
  grep -qE '^DUP +Squish +300 +0 +14 ' list || fail "DUP as Squish reads it: $(cat list)"
  local base
  for base in ruos2 tech rulocal dup; do
    cmp -s "msg/$base.sqd" "byhand/msg/$base.sqd" || fail "the base $base differs"
  done
  # An area that no rule matches stays as it stands.
  printf 'RU.* 100 - -\n' >some.pol
  fixture some
  cp some.pol some/
  (cd some && unread squish.cfg --policy some.pol -w; status_is 0)
  grep -qF $'EchoArea TECH msg/tech -$m1000 -$s100 -$d90 1:1/2\r' some/squish.cfg || fail "TECH changed: $(cat some/squish.cfg)"
  grep -qF 'EchoArea DUP msg/dup -$m300 1:1/4' some/areas.cfg || fail "DUP changed: $(cat some/areas.cfg)"
  samedos some/setsq.bat $'SQSET msg/ruos2 100 20 0\nSQSET msg/rulocal 100 0 7\n'
}

t_policy_with_diff_applies_as_w_writes() {
  fixture cfg
  printf '%s' "$POLICY" >cfg/limits.pol
  cp -a cfg patched
  cp -a cfg written
  (cd cfg && unread squish.cfg --policy limits.pol --diff; status_is 0)
  (cd patched && patch -p0 --binary <../cfg/out >../patch.log 2>&1) || fail "patch failed: $(cat patch.log)"
  (cd written && unread squish.cfg --policy limits.pol -w; status_is 0)
  rm -f written/out written/err written/input written/setsq.bat written/*.bak
  diff -r patched written >tree.diff || fail "patched and written differ: $(cat tree.diff)"
}

t_a_policy_line_that_cannot_be_read_stops_the_run() {
  fixture
  local text why
  while IFS='|' read -r text why; do
    printf "$text" >limits.pol
    unread squish.cfg --policy limits.pol -w --apply
    status_is 1
    same err "morvil: limits.pol line $why; nothing was changed"$'\n'
    same out ""
    same squish.cfg "$MAIN"
    same areas.cfg "$AREAS"
    absent setsq.bat
    absent squish.cfg.bak
    [ "$(od -An -tu4 -j124 -N4 msg/tech.sqd | tr -d ' ')" = 1000 ] || fail "a base was set"
  done <<'ROWS'
* - - 60\nRU.* 500 - 30\nTECH 500,,30\n|3: a rule is PATTERN NUMBER KEEP DAYS, not 2 words
# comment\n\nRU.* 5x - -\n|3: Number: 5x is not a number
RU.* - 70000 -\n|1: Keep: 70000 refused: Squish keeps at most 65535
RU.* 100 - -\nDUP 500 499 -\n|2: Keep 499 is not at least 2 below Number 500: Squish would damage the base
ROWS
  unread squish.cfg --policy nowhere.pol -w
  status_is 1
  err_has "morvil: nowhere.pol: "
  absent setsq.bat
}

runall
