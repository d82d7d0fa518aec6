# The configuration pass end to end: the three modes, Escape, the finishing
# options, and what reaches squish.zel, setsq.bat and squish.cfg.
source "$(dirname "$0")/lib.sh"

# Pieces of the configuration: the lines before the first area, the areas
# Morvil leaves alone, and the three Squish areas as shown.
HEAD=$'; Squish configuration for 1:234/5\nAddress 1:234/5\nOrigin The Morvil test point\n'
HEAD+=$'NetArea NETMAIL c:\\msg\\netmail\nBadArea BAD_MSGS c:\\msg\\bad\n'
MID=$'EchoArea PASS c:\\msg\\pass -$ -0 1:234/8\n;EchoArea OFF c:\\msg\\off -$m5 1:234/9\n'
MID+=$'EchoArea LOCAL c:\\msg\\local 1:234/11\n'
CUR1=$'ONE c:\\msg\\one -$m100 1:234/6\n'
CUR2=$'TWO c:\\msg\\two -$ 1:234/7\n'
CUR3=$'THREE c:\\msg\\three -p1:234/5 -$d30 1:234/10 11\n'
CFG="$HEAD"EchoArea\ "$CUR1$MID"EchoArea\ "$CUR2"EchoArea\ "$CUR3"
UNIV=$' \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\nNumber:   Keep:   Days: \n'

t_area_by_area_any_key_goes_on() {
  put squish.cfg "$CFG"
  printf '4\n2\n3\nk\n\n\nk0\n\n-1\nk' >input
  run squish.cfg -a
  status_is 0
  e_reading squish.cfg
  e_show "$CUR1" 100 0 0; e "$ASK$GOON"
  e_show "$CUR2" 0 0 0; e "$ASK$GOON"
  e_show "$CUR3" 0 0 30; e "$ASK"$'    Days: -1 is not a limit; kept 30\n'"$GOON$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\two 0 0 0\nSQSET c:\\msg\\three 0 0 30\n'
  samedos squish.zel "$HEAD"$'EchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:234/6\n'"$MID"$'EchoArea TWO c:\\msg\\two -$ 1:234/7\nEchoArea THREE c:\\msg\\three -p1:234/5 -$d30 1:234/10 11\n'
  samedos squish.cfg "$CFG"
}

t_escape_at_the_first_area_keeps_the_rest() {
  put squish.cfg "$CFG"
  printf '7\n\n\n\033' >input
  run squish.cfg -a
  status_is 0
  e_reading squish.cfg
  e_show "$CUR1" 100 0 0; e "$ASK$GOON$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 7 0 0\n'
  samedos squish.zel "$HEAD"$'EchoArea ONE c:\\msg\\one -$m7 1:234/6\n'"$MID"EchoArea\ "$CUR2"EchoArea\ "$CUR3"
  samedos squish.cfg "$CFG"
}

# A run that writes no SQSET line leaves the batch of an earlier run for
# the operator to run, and says so instead of sending them to it.
t_a_run_that_writes_no_batch_leaves_the_old_one() {
  local args input
  for args in "-w|"$'\033' "all -w|"$'\033' "-a|"$'\033\n' "all|"$'\n\033'; do
    input=${args#*|}
    put squish.cfg "$CFG"
    printf 'SQSET old 1 2 3\r\n' >setsq.bat
    printf '%s' "$input" >input
    # shellcheck disable=SC2086
    run squish.cfg ${args%|*}
    status_is 0
    out_line "No SQSET line was written; setsq.bat is left as it was."
    ! grep -q "Run SETSQ.BAT" out || fail "${args%|*}: the closing text names setsq.bat"
    same setsq.bat $'SQSET old 1 2 3\r\n'
    samedos squish.cfg "$CFG"
  done
  # A group run writes its SQSET lines; an idle -w after it leaves them.
  printf '7\n\n\n' >input
  run squish.cfg 'T*' -w
  status_is 0
  out_line "Run SETSQ.BAT to reset the *.sqd files for selected areas"
  samedos setsq.bat $'SQSET c:\\msg\\two 7 0 0\nSQSET c:\\msg\\three 7 0 30\n'
  cp setsq.bat group.bat
  cp squish.cfg group.cfg
  printf '\n\n\nk%.0s' 1 2 3 >input
  run squish.cfg -w
  status_is 0
  out_line "No SQSET line was written; setsq.bat is left as it was."
  cmp -s setsq.bat group.bat || fail "the idle run changed setsq.bat: $(cat setsq.bat)"
  cmp -s squish.cfg group.cfg || fail "the idle run changed squish.cfg"
}

# A configuration that nobody may write is one the operator keeps as it
# is: -w refuses it on every system (wine shows a file without write
# permission as read-only), also for root; without -w it is read as any.
t_a_read_only_configuration_is_refused() {
  put squish.cfg "$CFG"
  chmod 444 squish.cfg
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 2
  err_has "squish.cfg is read-only and cannot be replaced; nothing was changed"
  ! grep -q "Thankyou" out || fail "a closing text: $(cat out)"
  samedos squish.cfg "$CFG"
  absent squish.cfg.bak
  absent setsq.bat
  no_temporaries
  run squish.cfg all -a
  status_is 0
  samedos setsq.bat $'SQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\two 4 2 3\nSQSET c:\\msg\\three 4 2 3\n'
  chmod 644 squish.cfg
}

t_escape_at_an_answer_leaves_that_area_as_it_was() {
  put squish.cfg "$CFG"
  printf '7\n\n\nk5\n\033\n' >input
  run squish.cfg -w
  status_is 0
  e_reading squish.cfg
  e_show "$CUR1" 100 0 0; e "$ASK$GOONW"
  e_show "$CUR2" 0 0 0; e $'New Settings: \n\n    Number:     Keep:   \n'; e_thanks_bak squish.cfg
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 7 0 0\n'
  samedos squish.cfg "$HEAD"$'EchoArea ONE c:\\msg\\one -$m7 1:234/6\n'"$MID"EchoArea\ "$CUR2"EchoArea\ "$CUR3"
}

t_end_of_input_counts_as_escape_and_empty_answers() {
  put squish.cfg "$CFG"
  run squish.cfg -w
  status_is 0
  e_reading squish.cfg
  e_show "$CUR1" 100 0 0; e "$ASK$GOONW"; e_thanks_idle squish.cfg
  same out "$E"
  absent setsq.bat
  samedos squish.cfg "$CFG"
  absent squish.cfg.bak
  absent squish.zel
}

t_escape_at_an_area_on_the_last_line() {
  put squish.cfg "$CFG"
  printf '\n\n\nk\n\n\nk\n5\n\n\033' >input
  run squish.cfg -a -w
  status_is 0
  e_reading squish.cfg
  e_show "$CUR1" 100 0 0; e "$ASK$GOONW"
  e_show "$CUR2" 0 0 0; e "$ASK$GOONW"
  e_show "$CUR3" 0 0 30; e "$ASK$GOONW"; e_thanks_bak squish.cfg
  same out "$E"
  samedos squish.cfg "$HEAD"$'EchoArea ONE c:\\msg\\one -$m100 1:234/6\n'"$MID"$'EchoArea TWO c:\\msg\\two -$ 1:234/7\nEchoArea THREE c:\\msg\\three -p1:234/5 -$d30 -$s5 1:234/10 11\n'
  absent squish.zel
  [ "$(ls -A)" = "$(printf 'err\ninput\nout\nsetsq.bat\nsquish.cfg\nsquish.cfg.bak')" ] || fail "stray files: $(ls -A)"
}

t_universal_mode_replaces_the_configuration() {
  put squish.cfg "$CFG"
  printf '40\n20 30\n' >input
  run squish.cfg all -w
  status_is 0
  e_reading squish.cfg
  e "$UNIV"$'Resetting for 6  frigging areas.....'; e_thanks_bak squish.cfg
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 40 20 30\nSQSET c:\\msg\\two 40 20 30\nSQSET c:\\msg\\three 40 20 30\n'
  samedos squish.cfg "$HEAD"$'EchoArea ONE c:\\msg\\one -$m40 -$s20 -$d30 1:234/6\n'"$MID"$'EchoArea TWO c:\\msg\\two -$ -$m40 -$s20 -$d30 1:234/7\nEchoArea THREE c:\\msg\\three -p1:234/5 -$d30 -$m40 -$s20 1:234/10 11\n'
  absent squish.zel
}

t_universal_values_that_cannot_be_read_change_nothing() {
  put squish.cfg "$CFG"
  printf 'SQSET old 4 2 3\r\n' >setsq.bat
  for answers in "" "500 x 60" "500 10" "400 0 65535"; do
    printf '%s' "$answers" >input
    run squish.cfg all -w
    status_is 1
    err_has "all needs three numbers, Number Keep Days"
    samedos squish.cfg "$CFG"
    same setsq.bat $'SQSET old 4 2 3\r\n'
    absent squish.zel
    absent squish.cfg.bak
  done
}

t_single_area_found_by_its_tag_in_any_case() {
  put squish.cfg "$CFG"
  printf '5\n\n\n' >input
  run squish.cfg two -w
  status_is 0
  e_reading squish.cfg
  e_show "$CUR2" 0 0 0; e "$ASK"; e_thanks_bak squish.cfg
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\two 5 0 0\n'
  samedos squish.cfg "$HEAD"EchoArea\ "$CUR1$MID"$'EchoArea TWO c:\\msg\\two -$ -$m5 1:234/7\n'EchoArea\ "$CUR3"
  absent squish.zel
}

t_single_area_matches_the_tag_not_a_path_or_an_address() {
  put squish.cfg $'EchoArea SPORT c:\\msg\\rugby -$ 1:828/1\nEchoArea RUGBY c:\\msg\\r -$ 1:1/2\n'
  printf '\n\n3\n' >input
  run squish.cfg RUGBY -a
  status_is 0
  samedos setsq.bat $'SQSET c:\\msg\\r 0 0 3\n'
  samedos squish.zel $'EchoArea SPORT c:\\msg\\rugby -$ 1:828/1\nEchoArea RUGBY c:\\msg\\r -$ -$d3 1:1/2\n'
  rm -f setsq.bat squish.zel
  run squish.cfg 828 -w
  status_is 3
  grep -qF "AreaTag:  828 was NOT found." out || fail "not-found text missing: $(cat out)"
  absent setsq.bat
  absent squish.cfg.bak
}

t_single_area_not_found_touches_nothing() {
  put squish.cfg "$CFG"
  printf 'SQSET old 4 2 3\r\n' >setsq.bat
  run squish.cfg nosuch -w
  status_is 3
  e_reading squish.cfg
  e $'\n\nAreaTag:  NOSUCH was NOT found.\nplease check your squish.cfg.  Thankyou....\n\n'
  same out "$E"
  same setsq.bat $'SQSET old 4 2 3\r\n'
  samedos squish.cfg "$CFG"
  absent squish.zel
  absent squish.cfg.bak
}

t_areas_that_are_no_squish_bases_are_left_alone() {
  local cfg=$'EchoArea LOCAL c:\\msg\\local 1:1/1\nEchoArea SU.GENERAL C:\\FIDO\\SU -$gB -$n"General talks" -f 2:5030/177\n'
  cfg+=$'EchoArea PASS # -$ -0 1:1/1\nEchoArea NEWS-0 c:\\msg\\net-01 -$m5 1:1/1\n'
  put squish.cfg "$cfg"
  printf '9 0 0' >input
  run squish.cfg all -a
  status_is 0
  samedos setsq.bat $'SQSET c:\\msg\\net-01 9 0 0\n'
  samedos squish.zel "${cfg%%EchoArea NEWS-0*}"$'EchoArea NEWS-0 c:\\msg\\net-01 -$m9 1:1/1\n'
  rm -f setsq.bat squish.zel
  : >input
  run squish.cfg local -w
  status_is 3
  grep -qF "AreaTag:  LOCAL is a *.MSG area, not a Squish message base; Morvil leaves it alone." out ||
    fail "no plain word on the *.MSG area: $(cat out)"
  samedos squish.cfg "$cfg"
  absent setsq.bat
}

t_without_options_the_scratch_copy_is_removed() {
  put squish.cfg "$CFG"
  printf '4 2 3' >input
  run squish.cfg all
  status_is 0
  samedos squish.cfg "$CFG"
  absent squish.zel
  samedos setsq.bat $'SQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\two 4 2 3\nSQSET c:\\msg\\three 4 2 3\n'
  [ "$(ls -A)" = "$(printf 'err\ninput\nout\nsetsq.bat\nsquish.cfg')" ] || fail "stray files: $(ls -A)"
}

t_a_stale_scratch_copy_is_replaced() {
  put squish.cfg $'EchoArea ONE c:\\msg\\one -$ 1:1/1\n'
  printf 'left over\r\nfrom before\r\n' >squish.zel
  printf '0 0 9' >input
  run squish.cfg all -a
  status_is 0
  samedos squish.zel $'EchoArea ONE c:\\msg\\one -$ -$d9 1:1/1\n'
}

# A file without area lines (another program's configuration named by
# mistake) is said to be one, nothing asked and nothing touched.
t_a_configuration_without_area_lines() {
  local text mode
  for text in "" $'; EchoArea X x\nDomain fidonet c:\\binkd\\outbound 2\nNode 2:5020/1 -md host\n'; do
    for mode in all "" all--diff; do
      E=
      printf '%s' "$text" >binkd.cfg
      printf 'junk' >squish.zel
      printf 'SQSET old 1 2 3\r\n' >setsq.bat
      printf '1 2 3' >input
      if [ "$mode" = all--diff ]; then
        run binkd.cfg all --diff
        e_reading binkd.cfg
        e $'\n\nThe configuration would not change.\n\nsetsq.bat would not be written.\n'
      else
        run binkd.cfg $mode -a
        e_reading binkd.cfg
        e $'\n\n................Thankyou for Using Morvil................\nNo area lines in binkd.cfg.\n\n'
      fi
      status_is 0
      same out "$E"
      same binkd.cfg "$text"
      same squish.zel "junk"
      same setsq.bat $'SQSET old 1 2 3\r\n'
    done
  done
}

t_line_ends_and_what_follows_the_end_mark_are_kept() {
  local form
  for form in crlf lf mixed mark; do
    rm -f squish.zel
    case $form in
      crlf) printf '; x\r\nEchoArea ONE c:\\msg\\one -$ 1:1/1\r\nNetArea N n\r\n' >squish.cfg ;;
      lf) printf '; x\nEchoArea ONE c:\\msg\\one -$ 1:1/1\nNetArea N n\n' >squish.cfg ;;
      mixed) printf '; x\nEchoArea ONE c:\\msg\\one -$ 1:1/1\r\nNetArea N n' >squish.cfg ;;
      mark) printf '; x\r\nEchoArea ONE c:\\msg\\one -$ 1:1/1\r\n\032EchoArea HIDDEN h -$ 1:1/2\r\n\032' >squish.cfg ;;
    esac
    printf '4 2 3' >input
    run squish.cfg all -a
    status_is 0
    case $form in
      crlf) same squish.zel $'; x\r\nEchoArea ONE c:\\msg\\one -$ -$m4 -$s2 -$d3 1:1/1\r\nNetArea N n\r\n' ;;
      lf) same squish.zel $'; x\nEchoArea ONE c:\\msg\\one -$ -$m4 -$s2 -$d3 1:1/1\nNetArea N n\n' ;;
      mixed) same squish.zel $'; x\nEchoArea ONE c:\\msg\\one -$ -$m4 -$s2 -$d3 1:1/1\r\nNetArea N n' ;;
      mark) same squish.zel $'; x\r\nEchoArea ONE c:\\msg\\one -$ -$m4 -$s2 -$d3 1:1/1\r\n\032EchoArea HIDDEN h -$ 1:1/2\r\n\032' ;;
    esac
    samedos setsq.bat $'SQSET c:\\msg\\one 4 2 3\n'
  done
}

t_a_line_longer_than_254_characters_stays_whole() {
  local xs="" n
  for n in $(seq 10 45); do xs+=" -x2:5020/828.$n"; done
  put squish.cfg "EchoArea LONG c:\\msg\\long -\$$xs -\$m300 2:5020/828"$'\nEchoArea NEXT n -$ 1:1/1\n'
  [ "$(head -1 squish.cfg | wc -c)" -gt 300 ] || fail "fixture line too short"
  printf '\n\n\nk5\n\n\n\033' >input
  run squish.cfg -w
  status_is 0
  samedos squish.cfg "EchoArea LONG c:\\msg\\long -\$$xs -\$m300 2:5020/828"$'\nEchoArea NEXT n -$ -$m5 1:1/1\n'
  samedos setsq.bat $'SQSET c:\\msg\\long 300 0 0\nSQSET n 5 0 0\n'
}

t_a_configuration_in_another_folder() {
  mkdir -p sub/dir
  put sub/dir/squish.cfg "$CFG"
  printf '4 2 3' >input
  run sub/dir/squish.cfg all -w
  status_is 0
  samedos sub/dir/squish.cfg "$HEAD"$'EchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:234/6\n'"$MID"$'EchoArea TWO c:\\msg\\two -$ -$m4 -$s2 -$d3 1:234/7\nEchoArea THREE c:\\msg\\three -p1:234/5 -$d3 -$m4 -$s2 1:234/10 11\n'
  samedos sub/dir/squish.cfg.bak "$CFG"
  [ "$(ls -A sub/dir)" = "$(printf 'squish.cfg\nsquish.cfg.bak')" ] || fail "stray files beside the configuration: $(ls -A sub/dir)"
  absent squish.zel
}

t_a_second_run_replaces_the_backup_which_undoes_it() {
  put squish.cfg "$CFG"
  chmod 640 squish.cfg
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 0
  cp squish.cfg first
  printf '8 5 6' >input
  run squish.cfg all -w
  status_is 0
  cmp -s squish.cfg.bak first || fail "the backup does not hold the first run's configuration"
  if unixmodes; then
    [ "$(stat -c %a squish.cfg.bak)" = 640 ] || fail "backup mode $(stat -c %a squish.cfg.bak), expected 640"
  fi
  mv squish.cfg.bak squish.cfg
  cmp -s squish.cfg first || fail "moving the backup back did not undo the run"
}

t_keyword_lines_that_are_not_areas_are_copied_and_start_no_batch() {
  put squish.cfg $' ;EchoArea OLD c:\\msg\\old -$ 1:1/1\nOrigin my echoarea hub\nEchoArea ONE c:\\msg\\one -$ 1:1/2\n'
  printf 'SQSET stale 1 1 1\r\n' >setsq.bat
  printf '4 2 3' >input
  run squish.cfg all -a
  status_is 0
  e_reading squish.cfg
  e "$UNIV"$'Resetting for 4  frigging areas.....'"$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 4 2 3\n'
  samedos squish.zel $' ;EchoArea OLD c:\\msg\\old -$ 1:1/1\nOrigin my echoarea hub\nEchoArea ONE c:\\msg\\one -$ -$m4 -$s2 -$d3 1:1/2\n'
}

t_no_area_to_process_leaves_the_batch_file_alone() {
  put squish.cfg $'EchoArea P p -$ -0 1:1/1\n;EchoArea C c 1:1/1\n'
  printf 'SQSET old 1 1 1\r\n' >setsq.bat
  run squish.cfg
  status_is 0
  e_reading squish.cfg
  e "$NOTHANKS"
  same out "$E"
  same setsq.bat $'SQSET old 1 1 1\r\n'
}

runall
