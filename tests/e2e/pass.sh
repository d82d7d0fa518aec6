# The configuration pass end to end: the three modes, Escape, the finishing
# options, and what reaches squish.zel, setsq.bat and squish.cfg.
source "$(dirname "$0")/lib.sh"

CFG=$'; Squish configuration for 1:234/5\nAddress 1:234/5\nOrigin The Morvil test point\n'
CFG+=$'NetArea NETMAIL c:\\msg\\netmail\nBadArea BAD_MSGS c:\\msg\\bad\n'
CFG+=$'EchoArea ONE c:\\msg\\one -$m100 1:234/6\n'
CFG+=$'EchoArea PASS c:\\msg\\pass -0 1:234/8\n'
CFG+=$';EchoArea OFF c:\\msg\\off -$m5 1:234/9\n'
CFG+=$'EchoArea DASH c:\\msg\\dash-01 -$m5 1:234/11\n'
CFG+=$'EchoArea TWO c:\\msg\\two 1:234/7\n'
CFG+=$'EchoArea THREE c:\\msg\\three -p1:234/5 -$d30 1:234/10 11\n'
# Pieces of CFG: the lines before the first area, and the unprocessed ones.
HEAD=$'; Squish configuration for 1:234/5\nAddress 1:234/5\nOrigin The Morvil test point\n'
HEAD+=$'NetArea NETMAIL c:\\msg\\netmail\nBadArea BAD_MSGS c:\\msg\\bad\n'
MID=$'EchoArea PASS c:\\msg\\pass -0 1:234/8\n;EchoArea OFF c:\\msg\\off -$m5 1:234/9\n'
MID+=$'EchoArea DASH c:\\msg\\dash-01 -$m5 1:234/11\n'
CUR1=$'ONE c:\\msg\\one -$m100 1:234/6\n'
CUR2=$'TWO c:\\msg\\two 1:234/7\n'
CUR3=$'THREE c:\\msg\\three -p1:234/5 -$d30 1:234/10 11\n'
UNIV=$' \n\n\nUNIVERSAL Settings: RESETS ALL AREAS\n\nNumber:   Keep:   Days: \n'

t_area_by_area_any_key_goes_on() {
  put squish.cfg "$CFG"
  printf '1\n2\n3\nk\n\n\nk0\n\n-1\nk' >input
  run squish.cfg -a
  status_is 0
  e_reading squish.cfg
  e_show "$CUR1" 100 0 0; e "$ASK$GOON"
  e_show "$CUR2" 0 0 0; e "$ASK$GOON"
  e_show "$CUR3" 0 0 30; e "$ASK$GOON$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 1 2 3\nSQSET c:\\msg\\two 0 0 0\nSQSET c:\\msg\\three 0 0 -1\n'
  samedos squish.zel "$HEAD"$'Echoarea ONE c:\\msg\\one  -$m1  -$s2  -$d3 1:234/6\n'"$MID"$'Echoarea TWO c:\\msg\\two  1:234/7\nEchoarea THREE c:\\msg\\three  -p1:234/5 -$d-1 1:234/10 11\n'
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
  samedos squish.zel "$HEAD"$'Echoarea ONE c:\\msg\\one  -$m7 1:234/6\n'"$MID"EchoArea\ "$CUR2"EchoArea\ "$CUR3"
  samedos squish.cfg "$CFG"
}

t_end_of_input_counts_as_escape_and_empty_answers() {
  put squish.cfg "$CFG"
  run squish.cfg -w
  status_is 0
  e_reading squish.cfg
  e_show "$CUR1" 100 0 0; e "$ASK$GOONW$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 100 0 0\n'
  samedos squish.cfg "$HEAD"$'Echoarea ONE c:\\msg\\one  -$m100 1:234/6\n'"$MID"EchoArea\ "$CUR2"EchoArea\ "$CUR3"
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
  e_show "$CUR3" 0 0 30; e "$ASK$GOONW$THANKS"
  same out "$E"
  samedos squish.cfg "$HEAD"$'Echoarea ONE c:\\msg\\one  -$m100 1:234/6\n'"$MID"$'Echoarea TWO c:\\msg\\two  1:234/7\nEchoarea THREE c:\\msg\\three  -p1:234/5 -$s5  -$d30 1:234/10 11\n'
  absent squish.zel
  [ "$(ls -A)" = "$(printf 'err\ninput\nout\nsetsq.bat\nsquish.cfg')" ] || fail "stray files: $(ls -A)"
}

t_universal_mode_replaces_the_configuration() {
  put squish.cfg "$CFG"
  printf '10\n20 30\n' >input
  run squish.cfg all -w
  status_is 0
  e_reading squish.cfg
  e "$UNIV"$'Resetting for 6  frigging areas.....'"$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 10 20 30\nSQSET c:\\msg\\two 10 20 30\nSQSET c:\\msg\\three 10 20 30\n'
  samedos squish.cfg "$HEAD"$'Echoarea ONE c:\\msg\\one  -$m10  -$s20  -$d30 1:234/6\n'"$MID"$'Echoarea TWO c:\\msg\\two  -$m10  -$s20  -$d30 1:234/7\nEchoarea THREE c:\\msg\\three  -p1:234/5 -$m10  -$s20  -$d30 1:234/10 11\n'
  absent squish.zel
}

t_single_area_found_by_a_lower_case_tag() {
  put squish.cfg "$CFG"
  printf '5\n\n\n' >input
  run squish.cfg two -w
  status_is 0
  e_reading squish.cfg
  e_show "$CUR2" 0 0 0; e "$ASK$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\two 5 0 0\n'
  samedos squish.cfg "$HEAD"EchoArea\ "$CUR1$MID"$'Echoarea TWO c:\\msg\\two  -$m5 1:234/7\n'EchoArea\ "$CUR3"
  absent squish.zel
}

t_single_area_tag_inside_an_earlier_path_matches_first() {
  put squish.cfg $'EchoArea SPORT c:\\msg\\rugby 1:1/1\nEchoArea RUGBY c:\\msg\\r 1:1/2\n'
  printf '\n\n3\n' >input
  run squish.cfg RUGBY -a
  status_is 0
  samedos setsq.bat $'SQSET c:\\msg\\rugby 0 0 3\n'
  samedos squish.zel $'Echoarea SPORT c:\\msg\\rugby  -$d3 1:1/1\nEchoArea RUGBY c:\\msg\\r 1:1/2\n'
}

t_single_area_not_found_touches_nothing() {
  put squish.cfg "$CFG"
  printf 'SQSET old 1 2 3\r\n' >setsq.bat
  run squish.cfg nosuch
  status_is 0
  e_reading squish.cfg
  e $'\n\nAreaTag:  NOSUCH was NOT found.\nplease check your squish.cfg.  Thankyou....\n\n'
  same out "$E"
  same setsq.bat $'SQSET old 1 2 3\r\n'
  samedos squish.cfg "$CFG"
  absent squish.zel
}

t_without_options_the_scratch_copy_is_removed() {
  put squish.cfg "$CFG"
  printf '1 2 3' >input
  run squish.cfg all
  status_is 0
  samedos squish.cfg "$CFG"
  absent squish.zel
  samedos setsq.bat $'SQSET c:\\msg\\one 1 2 3\nSQSET c:\\msg\\two 1 2 3\nSQSET c:\\msg\\three 1 2 3\n'
}

t_a_stale_scratch_copy_is_started_afresh() {
  put squish.cfg $'EchoArea ONE c:\\msg\\one 1:1/1\n'
  printf 'left over\r\nfrom before\r\n' >squish.zel
  printf '0 0 9' >input
  run squish.cfg all -a
  status_is 0
  samedos squish.zel $'Echoarea ONE c:\\msg\\one  -$d9 1:1/1\n'
}

t_an_empty_configuration() {
  : >squish.cfg
  printf 'junk' >squish.zel
  printf '1 2 3' >input
  run squish.cfg all -a
  status_is 0
  e_reading squish.cfg
  e "$UNIV"$'Resetting for 1  frigging areas.....'"$THANKS"
  same out "$E"
  same squish.zel ""
  absent setsq.bat
}

t_crlf_lf_and_end_mark_inputs_read_alike() {
  local expect=$'; x\nEchoarea ONE c:\\msg\\one  -$m1  -$s2  -$d3 1:1/1\nNetArea N n\n'
  for form in crlf lf mark; do
    rm -f squish.zel
    case $form in
      crlf) printf '; x\r\nEchoArea ONE c:\\msg\\one 1:1/1\r\nNetArea N n\r\n' >squish.cfg ;;
      lf) printf '; x\nEchoArea ONE c:\\msg\\one 1:1/1\nNetArea N n\n' >squish.cfg ;;
      mark) printf '; x\r\nEchoArea ONE c:\\msg\\one 1:1/1\r\nNetArea N n\r\n\032EchoArea HIDDEN h 1:1/2\r\n' >squish.cfg ;;
    esac
    printf '1 2 3' >input
    run squish.cfg all -a
    status_is 0
    samedos squish.zel "$expect"
    samedos setsq.bat $'SQSET c:\\msg\\one 1 2 3\n'
  done
}

t_a_last_line_without_line_end() {
  printf 'Address 1:1/1\r\nEchoArea LAST c:\\msg\\last -$m5 1:1/1' >squish.cfg
  printf '1 2 3' >input
  run squish.cfg all -w
  status_is 0
  same squish.cfg $'Address 1:1/1\r\nEchoarea LAST c:\\msg\\last  -$m1  -$s2  -$d3 1:1/1'
  same setsq.bat $'SQSET c:\\msg\\last 1 2 3\r\n'
}

t_a_line_longer_than_254_characters_stays_whole() {
  local xs="" n
  for n in $(seq 10 45); do xs+=" -x2:5020/828.$n"; done
  put squish.cfg "EchoArea LONG c:\\msg\\long -\$$xs -\$m300 2:5020/828"$'\nEchoArea NEXT n 1:1/1\n'
  [ "$(head -1 squish.cfg | wc -c)" -gt 300 ] || fail "fixture line too short"
  printf '\n\n\nk\n\n\n\033' >input
  run squish.cfg -w
  status_is 0
  samedos squish.cfg "Echoarea LONG c:\\msg\\long  -\$$xs -\$m300 2:5020/828"$'\nEchoarea NEXT n  1:1/1\n'
  samedos setsq.bat $'SQSET c:\\msg\\long 300 0 0\nSQSET n 0 0 0\n'
}

t_a_configuration_in_another_folder() {
  mkdir -p sub/dir
  put sub/dir/squish.cfg "$CFG"
  printf '1 2 3' >input
  run sub/dir/squish.cfg all -w
  status_is 0
  samedos sub/dir/squish.cfg "$HEAD"$'Echoarea ONE c:\\msg\\one  -$m1  -$s2  -$d3 1:234/6\n'"$MID"$'Echoarea TWO c:\\msg\\two  -$m1  -$s2  -$d3 1:234/7\nEchoarea THREE c:\\msg\\three  -p1:234/5 -$m1  -$s2  -$d3 1:234/10 11\n'
  [ "$(ls -A sub/dir)" = squish.cfg ] || fail "stray files beside the configuration: $(ls -A sub/dir)"
  absent squish.zel
}

t_keyword_lines_that_are_not_areas_are_copied_and_start_no_batch() {
  put squish.cfg $' ;EchoArea OLD c:\\msg\\old 1:1/1\nOrigin my echoarea hub\nEchoArea ONE c:\\msg\\one 1:1/2\n'
  printf 'SQSET stale 1 1 1\r\n' >setsq.bat
  printf '1 2 3' >input
  run squish.cfg all -a
  status_is 0
  e_reading squish.cfg
  e "$UNIV"$'Resetting for 4  frigging areas.....'"$THANKS"
  same out "$E"
  samedos setsq.bat $'SQSET c:\\msg\\one 1 2 3\n'
  samedos squish.zel $' ;EchoArea OLD c:\\msg\\old 1:1/1\nOrigin my echoarea hub\nEchoarea ONE c:\\msg\\one  -$m1  -$s2  -$d3 1:1/2\n'
}

t_no_area_to_process_leaves_the_batch_file_alone() {
  put squish.cfg $'EchoArea P p -0 1:1/1\n;EchoArea C c 1:1/1\n'
  printf 'SQSET old 1 1 1\r\n' >setsq.bat
  run squish.cfg
  status_is 0
  e_reading squish.cfg
  e "$THANKS"
  same out "$E"
  same setsq.bat $'SQSET old 1 1 1\r\n'
}

runall
