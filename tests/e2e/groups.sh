# Groups of areas by pattern: which areas a pattern selects (case-blind,
# included files counting, Squish areas only), the one dialogue for all of
# them, and what reaches the files and the bases.
source "$(dirname "$0")/lib.sh"

# fixture: squish.cfg (CR LF) with RU.A, ru.b, RUX, the *.MSG area RU.MSG
# and R1.A, including areas.cfg (LF) with RU.INC. A file in the working
# folder whose name RU.* and * would match, were they expanded as file names.
MAIN=$'EchoArea RU.A msg/rua -$m10 -$s2 1:1/1\r\nEchoArea ru.b msg/rub -$ -$d5 1:1/2\r\n'
MAIN+=$'EchoArea RUX msg/rux -$ 1:1/3\r\nEchoArea RU.MSG msg/rumsg 1:1/4\r\ninclude areas.cfg\r\n'
MAIN+=$'EchoArea R1.A msg/r1a -$s4 1:1/6\r\n'
AREAS=$'EchoArea RU.INC msg/ruinc -$m30 -$s3 1:1/5\n'
fixture() {
  printf '%s' "$MAIN" >squish.cfg
  printf '%s' "$AREAS" >areas.cfg
  : >RU.ZZZ
}
# e_group HEADER TAGS: the group's screen up to the prompts.
e_group() { E+="$TITLE"$'\n\n'"$1"$'\n'"$2"$'\n\n'"$ASK"; }

t_a_pattern_sets_the_limits_it_is_given_and_keeps_the_others() {
  fixture
  printf '7\n\n0\n' >input
  run squish.cfg 'RU.*' -w
  status_is 0
  e_reading squish.cfg
  e_group "3 areas match RU.*:" "  RU.A  ru.b  RU.INC"
  e "Setting 3 areas....."
  e "${THANKS%$'\n'}The previous configuration is kept in squish.cfg.bak"$'\nA previous version is kept in areas.cfg.bak\n\n'
  same out "$E"
  samedos setsq.bat $'SQSET msg/rua 7 2 0\nSQSET msg/rub 7 0 0\nSQSET msg/ruinc 7 3 0\n'
  same squish.cfg $'EchoArea RU.A msg/rua -$m7 -$s2 1:1/1\r\nEchoArea ru.b msg/rub -$ -$m7 1:1/2\r\n'$'EchoArea RUX msg/rux -$ 1:1/3\r\nEchoArea RU.MSG msg/rumsg 1:1/4\r\ninclude areas.cfg\r\nEchoArea R1.A msg/r1a -$s4 1:1/6\r\n'
  same areas.cfg $'EchoArea RU.INC msg/ruinc -$m7 -$s3 1:1/5\n'
  same squish.cfg.bak "$MAIN"
  same areas.cfg.bak "$AREAS"
}

t_question_mark_stands_for_one_character() {
  fixture
  printf '\n5\nx\n' >input
  run squish.cfg 'R?.A' -a
  status_is 0
  e_reading squish.cfg
  e_group "2 areas match R?.A:" "  RU.A  R1.A"
  e $'    Days: x is not a limit; each area keeps its own\nSetting 2 areas.....'"$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET msg/rua 10 5 0\nSQSET msg/r1a 0 5 0\n'
  same squish.zel $'EchoArea RU.A msg/rua -$m10 -$s5 1:1/1\r\nEchoArea ru.b msg/rub -$ -$d5 1:1/2\r\n'$'EchoArea RUX msg/rux -$ 1:1/3\r\nEchoArea RU.MSG msg/rumsg 1:1/4\r\ninclude areas.cfg\r\nEchoArea R1.A msg/r1a -$s5 1:1/6\r\n'
  absent areas.zel
  same squish.cfg "$MAIN"
}

# A pattern that selects no Squish area, and Escape at the group's prompts:
# nothing is written, and what an earlier run left stays.
t_no_match_or_escape_changes_nothing() {
  local patterns=('NONE.*' 'RU.MS?' 'ru.*') wants=(3 3 0) inputs=('' '' $'7\n\033') n pattern want
  local said=($' was NOT found.\nplease check your squish.cfg.  Thankyou....\n\n'
    $' matches 1 *.MSG area, not a Squish message base; Morvil leaves it alone.\n\n')
  for n in 0 1 2; do
    pattern=${patterns[n]} want=${wants[n]}
    fixture
    put squish.zel "earlier"
    put setsq.bat "earlier"
    printf '%s' "${inputs[n]}" >input
    run squish.cfg "$pattern" -w
    status_is "$want"
    if [ "$want" = 3 ]; then
      E=; e_reading squish.cfg
      e $'\n\nAreaTag:  '"$(printf '%s' "$pattern" | tr a-z A-Z)""${said[n]}"
      same out "$E"
    else
      grep -qF "Thankyou for Using Morvil" out || fail "$pattern: no closing text: $(cat out)"
    fi
    same squish.cfg "$MAIN"
    same areas.cfg "$AREAS"
    samedos squish.zel "earlier"
    samedos setsq.bat "earlier"
    absent squish.cfg.bak
  done
  # With --diff, Escape shows that nothing would change.
  printf '7\n\033' >input
  run squish.cfg 'ru.*' --diff
  status_is 0
  out_line "The configuration would not change."
}

# Three empty answers with --apply -w: every base gets the limits the
# configuration gives, and the configuration, in which no limit changed,
# stays as it is.
t_star_with_empty_answers_brings_the_bases_in_line() {
  fixture
  mkdir msg
  mkbase msg/rua 1 1 1 0
  mkbase msg/rub 10 0 5 0
  mkbase msg/rux 500 50 9 0
  mkbase msg/r1a 0 4 0 0
  mkbase msg/ruinc 9 9 9 0
  printf '\n\n\n' >input
  run squish.cfg '*' --apply -w
  status_is 0
  out_line "5 areas match *:"
  out_line "  RU.A  ru.b  RUX  RU.INC  R1.A"
  out_line "No limit changed: squish.cfg is left as it is."
  out_line "No limit changed: areas.cfg is left as it is."
  out_line "RU.A: 10 2 0 (was 1 1 1)"
  out_line "Bases set: 5"
  # The bases are set; no limit changed, so no setsq.bat is written.
  absent setsq.bat
  same squish.cfg "$MAIN"
  same areas.cfg "$AREAS"
  absent squish.cfg.bak
  absent areas.cfg.bak
  run squish.cfg --list
  status_is 0
  ! grep -q DIFFERS out || fail "a base still differs: $(cat out)"
  grep -qF "5 bases found" out || fail "the bases were not all found: $(cat out)"
}

t_a_long_group_names_twenty_tags() {
  bigcfg 25 >squish.cfg
  printf '\n\n\n' >input
  run squish.cfg 'area*' -a
  status_is 0
  out_line "25 areas match area*:"
  out_line "  and 5 more"
  local n
  for n in 1 20; do grep -qE "  AREA$n( |$)" out || fail "AREA$n not shown: $(cat out)"; done
  ! grep -qE "AREA2[1-5]" out || fail "more than 20 shown: $(cat out)"
  ! grep -qE '^.{80}' out || fail "a line wider than the screen: $(cat out)"
  [ "$(wc -l <setsq.bat)" = 25 ] || fail "not every area written: $(cat setsq.bat)"
}

runall
