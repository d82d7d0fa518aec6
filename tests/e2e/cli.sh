# The command line: usage, the missing file, --help and --version, and how
# the mode word and the option are told apart.
source "$(dirname "$0")/lib.sh"

CFG=$'; test configuration\nEchoArea ONE c:\\msg\\one -$m100 1:234/6\nEchoArea TWO c:\\msg\\two 1:234/7\n'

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

t_missing_file() {
  run nowhere/squish.cfg all
  status_is 1
  E="$TITLE"$'\nReading nowhere/squish.cfg  FILE NOT FOUND\n\n'"$USAGE"
  same out "$E"
  err_has "nowhere/squish.cfg: No such file or directory"
  absent squish.zel
}

t_help_and_version() {
  run --help
  status_is 0
  same out "$USAGE"
  run --version
  status_is 0
  same out $'MORVIL 1.0 by the Morvil project\n'
}

t_all_in_any_case_is_universal() {
  put squish.cfg "$CFG"
  printf '5 6 7\n' >input
  run squish.cfg ALL
  status_is 0
  e_reading squish.cfg
  e $' \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\nNumber:   Keep:   Days: \nResetting for 3  frigging areas.....'
  e "$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 5 6 7\nSQSET c:\\msg\\two 5 6 7\n'
  samedos squish.cfg "$CFG"
  absent squish.zel
}

t_a_word_beginning_with_all_is_a_tag() {
  put squish.cfg $'EchoArea ALLFIX c:\\msg\\allfix 1:1/1\nEchoArea ONE c:\\msg\\one 1:1/2\n'
  printf '9\n\n\n' >input
  run squish.cfg allfix
  status_is 0
  e_reading squish.cfg
  e_show $'ALLFIX c:\\msg\\allfix 1:1/1\n' 0 0 0
  e "$ASK$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\allfix 9 0 0\n'
}

t_other_dash_words_are_tags() {
  put squish.cfg "$CFG"
  run squish.cfg -x
  status_is 0
  e_reading squish.cfg
  e $'\n\nAreaTag:  -X was NOT found.\nplease check your squish.cfg.  Thankyou....\n\n'
  same out "$E"
  absent setsq.bat
}

t_four_arguments_select_no_mode_but_keep_the_option() {
  put squish.cfg "$CFG"
  printf '1\n\n\nx2\n\n\nx' >input
  run squish.cfg ONE -w extra
  status_is 0
  e_reading squish.cfg
  e_show $'ONE c:\\msg\\one -$m100 1:234/6\n' 100 0 0
  e "$ASK$GOONW"
  e_show $'TWO c:\\msg\\two 1:234/7\n' 0 0 0
  e "$ASK$GOONW$THANKS"
  same out "$E"
  samedos squish.cfg $'; test configuration\nEchoarea ONE c:\\msg\\one  -$m1 1:234/6\nEchoarea TWO c:\\msg\\two  -$m2 1:234/7\n'
  absent squish.zel
}

runall
