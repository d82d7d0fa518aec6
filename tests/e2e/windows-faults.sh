# The faults a Windows system shows, run on morvil.exe under wine: a folder
# in the way of squish.zel, a read-only configuration, a folder named as the
# configuration, and a full disk where one can be arranged.
source "$(dirname "$0")/lib.sh"

CFG=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\n'
NEW=$'Address 1:1/1\nEchoarea ONE c:\\msg\\one  -$m1  -$s2  -$d3 1:1/2\nEchoarea TWO c:\\msg\\two  -$ -$m1  -$s2  -$d3 1:1/3\n'

t_a_folder_in_the_way_of_squish_zel() {
  put squish.cfg "$CFG"
  mkdir squish.zel
  printf '1 2 3' >input
  run squish.cfg all -a
  status_is 2
  err_has "squish.zel: Is a directory"
  no_thanks
  samedos squish.cfg "$CFG"
  no_temporaries
}

t_a_read_only_configuration_is_refused() {
  put squish.cfg "$CFG"
  # wine shows a file without write permission as read-only.
  chmod 444 squish.cfg
  printf '1 2 3' >input
  run squish.cfg all -w
  status_is 2
  err_has "squish.cfg is read-only and cannot be replaced; nothing was changed"
  chmod 644 squish.cfg
  samedos squish.cfg "$CFG"
  absent squish.cfg.bak
  absent setsq.bat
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
  printf '1 2 3' >input
  run small/squish.cfg all -w
  status_is 2
  no_thanks
  cmp -s small/squish.cfg before || fail "the configuration changed"
  [ "$(ls -A small)" = squish.cfg ] || fail "stray files beside the configuration: $(ls -A small)"
}

t_the_configuration_named_with_backslashes_and_a_drive() {
  mkdir -p sub
  put sub/squish.cfg "$CFG"
  printf '1 2 3' >input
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
  printf '1 2 3' >input
  run "réseau.cfg" all -w
  status_is 0
  samedos "réseau.cfg" "$NEW"
  samedos "réseau.cfg.bak" "$CFG"
}

runall
