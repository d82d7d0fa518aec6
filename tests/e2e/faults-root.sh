# Faults that only root can arrange: a small file system of its own, and a
# device file as the configuration. Skipped elsewhere.
source "$(dirname "$0")/lib.sh"

CFG=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\n'

t_full_disk_on_a_small_file_system() {
  mountsmall small || return
  trap 'umount small' RETURN
  bigcfg 900 >cfg.txt
  # The scratch copy fills the disk.
  put small/squish.cfg "$(cat cfg.txt)"$'\n'
  cp small/squish.cfg before
  printf '4 2 3' >input
  (cd small && "$MORVIL" squish.cfg all -w <../input >../out 2>../err)
  status=$?
  status_is 2
  err_has "the new squish.cfg ("
  err_has "No space left on device"
  cmp -s small/squish.cfg before || fail "the configuration changed"
  rm -f small/squish.zel small/setsq.bat
  no_temporaries small
  # From another folder: the new configuration, written beside the old,
  # fills the disk.
  run small/squish.cfg all -w
  status_is 2
  err_has "the new small/squish.cfg ("
  err_has "No space left on device"
  no_thanks
  cmp -s small/squish.cfg before || fail "the configuration changed"
  [ "$(ls -A small)" = squish.cfg ] || fail "stray files beside the configuration: $(ls -A small)"
  absent squish.zel
  absent setsq.bat
}

t_a_device_is_no_configuration() {
  if [ "$(id -u)" != 0 ] || ! mknod null.cfg c 1 3 2>/dev/null; then
    skip "mknod needs root"
    return
  fi
  run null.cfg -w
  status_is 1
  err_has "null.cfg: not a regular file"
  grep -qF "FILE NOT FOUND" out || fail "no FILE NOT FOUND: $(cat out)"
  [ -c null.cfg ] || fail "the device was replaced"
}

runall
