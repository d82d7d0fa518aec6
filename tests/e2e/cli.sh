# The command line: usage, the missing file, --help and --version, and how
# the mode word and the option are told apart.
source "$(dirname "$0")/lib.sh"

CFG=$'; test configuration\nEchoArea ONE c:\\msg\\one -$m100 1:234/6\nEchoArea TWO c:\\msg\\two -$ 1:234/7\n'

t_no_argument_shows_usage() {
  run
  status_is 1
  same out "$USAGE"
}

t_one_character_second_argument_shows_usage() {
  put squish.cfg "$CFG"
  for args in "squish.cfg x" "squish.cfg - -w" "squish.cfg a b c d"; do
    # shellcheck disable=SC2086
    run $args
    status_is 1
    same out "$USAGE"
  done
  absent squish.zel
  absent setsq.bat
}

# Each refused line says on standard error what is wrong, then shows the
# usage text; nothing is read or written.
t_refused_lines_say_why() {
  put squish.cfg "$CFG"
  printf '4 2 3\n' >input
  local row args why
  while IFS='|' read -r args why; do
    # shellcheck disable=SC2086
    run $args
    status_is 1
    same out "$USAGE"
    same err "morvil: $why"$'\n'
    samedos squish.cfg "$CFG"
    absent setsq.bat
    absent squish.zel
  done <<'ROWS'
|name the configuration, as in: morvil squish.cfg
squish.cfg -w all|-w must follow the mode word (all, a tag) or stand second
squish.cfg --list -w|--list takes no mode or option
squish.cfg all --list|--list takes no mode or option
squish.cfg --write|unknown option --write
squish.cfg -h|-h takes no other word
squish.cfg x|x is too short for a tag (two characters at least)
squish.cfg ONE -w extra|too many words: a mode word and one option at most follow the name
squish.cfg ONE owner|only -w or -a may follow the mode word, not owner
ROWS
}

t_missing_file() {
  run nowhere/squish.cfg all
  status_is 1
  E="$TITLE"$'\nReading nowhere/squish.cfg  FILE NOT FOUND\n\n'"$USAGE"
  same out "$E"
  err_has "morvil: nowhere/squish.cfg: "
  if unixmodes; then err_has "nowhere/squish.cfg: No such file or directory"; fi
  absent squish.zel
}

t_help_and_version() {
  run --help
  status_is 0
  # The usage text, then a line for each word, the exit statuses and the
  # guide.
  cmp -s <(head -c ${#USAGE} out) <(printf '%s' "$USAGE") || fail "--help does not begin with the usage text: $(cat out)"
  local word
  for word in all AREATAG "'RU.*'" -w -a --list --apply --diff "--set N,K,D" "--policy FILE" --help --version; do
    grep -qE -- "^  $(printf '%s' "$word" | sed 's/[.*]/\\&/g') +[a-z]" out || fail "--help has no line for $word"
  done
  grep -q "^Exit status: 0 finished" out || fail "--help names no exit status"
  grep -q "^The guide: morvil.txt" out || fail "--help does not say where the guide is"
  grep -qF "(a file in which no limit changed is left as it is)" out || fail "--help lacks the idle rule: $(cat out)"
  # The other help words give the same text, and none is taken for a
  # file (a file /h or -h would be named ./-h).
  cp out help
  for word in -h -? /? /h /H --HELP; do
    run "$word"
    status_is 0
    cmp -s out help || fail "$word gives other text: $(head -5 out)"
    [ ! -s err ] || fail "$word: $(cat err)"
  done
  run --version
  status_is 0
  same out $'MORVIL 1.0 by the Morvil project\n'
  run --VERSION
  same out $'MORVIL 1.0 by the Morvil project\n'
}

t_all_in_any_case_is_universal() {
  put squish.cfg "$CFG"
  printf '9 6 7\n' >input
  run squish.cfg ALL
  status_is 0
  e_reading squish.cfg
  e $' \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\nNumber:   Keep:   Days: \nResetting for 3  frigging areas.....'
  e "$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 9 6 7\nSQSET c:\\msg\\two 9 6 7\n'
  samedos squish.cfg "$CFG"
  absent squish.zel
}

t_a_word_beginning_with_all_is_a_tag() {
  put squish.cfg $'EchoArea ALLFIX c:\\msg\\allfix -$ 1:1/1\nEchoArea ONE c:\\msg\\one -$ 1:1/2\n'
  printf '9\n\n\n' >input
  run squish.cfg allfix
  status_is 0
  e_reading squish.cfg
  e_show $'ALLFIX c:\\msg\\allfix -$ 1:1/1\n' 0 0 0
  e "$ASK$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\allfix 9 0 0\n'
}

t_option_words_are_exactly_w_and_a() {
  put squish.cfg "$CFG"
  printf 'SQSET old 4 2 3\r\n' >setsq.bat
  printf '4 2 3\n1\n2\n3\n' >input
  for args in "squish.cfg FIDONEWS owner" "squish.cfg -wobble" "squish.cfg -x" "squish.cfg all --write" \
    "squish.cfg ONE -w extra" "squish.cfg all w"; do
    # shellcheck disable=SC2086
    run $args
    status_is 1
    same out "$USAGE"
    samedos squish.cfg "$CFG"
    same setsq.bat $'SQSET old 4 2 3\r\n'
    absent squish.zel
    absent squish.cfg.bak
  done
  printf '7\n\n\n' >input
  run squish.cfg ONE /W
  status_is 0
  samedos squish.cfg $'; test configuration\nEchoArea ONE c:\\msg\\one -$m7 1:234/6\nEchoArea TWO c:\\msg\\two -$ 1:234/7\n'
}

t_closed_standard_streams() {
  unixmodes || { skip "wine reuses the descriptors of closed streams"; return; }
  put squish.cfg "$CFG"
  # With standard input closed the configuration must not be read as the
  # answers: the end of input keeps every limit, so the file stays as it is.
  "$MORVIL" squish.cfg -w <&- >out 2>err
  status=$?
  status_is 0
  samedos squish.cfg "$CFG"
  absent setsq.bat
  put squish.cfg "$CFG"
  printf '4 2 3' | "$MORVIL" squish.cfg all -w >&- 2>&-
  status=$?
  status_is 0
  samedos setsq.bat $'SQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\two 4 2 3\n'
}

# Output that cannot be written stops the run before it publishes: nothing
# is replaced or written.
t_a_failed_write_to_standard_output_changes_nothing() {
  [ -w /dev/full ] || { echo "    skipped: no /dev/full"; return; }
  local option
  for option in -w -a; do
    put squish.cfg "$CFG"
    cp squish.cfg before
    printf '4 2 3' >input
    "$MORVIL" squish.cfg all $option <input >/dev/full 2>err
    status=$?
    status_is 2
    err_has "morvil: standard output: "
    if unixmodes; then err_has "morvil: standard output: No space left on device; nothing was changed"; fi
    cmp -s squish.cfg before || fail "$option: the configuration changed"
    absent setsq.bat
    absent squish.zel
    absent squish.cfg.bak
    [ "$(ls -A)" = "$(printf 'before\nerr\ninput\nsquish.cfg')" ] || fail "$option: stray files: $(ls -A)"
  done
}

runall
