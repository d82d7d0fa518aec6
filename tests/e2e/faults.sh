# Faults around the files: folders that cannot be written, a full disk,
# unreadable configurations, other file systems and symbolic links. In every
# case the configuration must come out as it was or correctly replaced.
source "$(dirname "$0")/lib.sh"

# Permission bits do not stop root, so those cases run as an unprivileged
# user; the program is copied where that user can run it.
cp "$MORVIL" "$SCRATCH/morvil"
chmod 755 "$SCRATCH/morvil"
asuser() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}
runasuser() {
  [ -e input ] || : >input
  asuser "$SCRATCH/morvil" "$@" <input >out 2>err
  status=$?
}

CFG=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nEchoArea TWO c:\\msg\\two 1:1/3\n'
NEW=$'Address 1:1/1\nEchoarea ONE c:\\msg\\one  -$m1  -$s2  -$d3 1:1/2\nEchoarea TWO c:\\msg\\two  -$m1  -$s2  -$d3 1:1/3\n'
no_thanks() { ! grep -q Thankyou out || fail "a failed run must not thank the operator"; }

# bigcfg N: a configuration of N area lines.
bigcfg() {
  local i text="Address 1:1/1"$'\n'
  for i in $(seq 1 "$1"); do text+="EchoArea AREA$i c:\\msg\\area$i -\$m100 1:1/$i"$'\n'; done
  printf '%s' "$text"
}

t_read_only_working_folder() {
  put squish.cfg "$CFG"
  chmod 555 .
  printf '1 2 3' >input 2>/dev/null || true
  runasuser squish.cfg all -w
  chmod 777 .
  status_is 2
  err_has "squish.zel: Permission denied"
  no_thanks
  samedos squish.cfg "$CFG"
}

t_folder_in_the_way_of_the_scratch_copy_or_batch_file() {
  put squish.cfg "$CFG"
  printf '1 2 3' >input
  mkdir squish.zel
  run squish.cfg all -w
  status_is 2
  err_has "squish.zel: Is a directory"
  no_thanks
  rmdir squish.zel
  mkdir setsq.bat
  run squish.cfg all -w
  status_is 2
  err_has "setsq.bat: Is a directory"
  no_thanks
  samedos squish.cfg "$CFG"
}

t_full_disk_by_file_size_limit() {
  bigcfg 200 >cfg.txt
  put squish.cfg "$(cat cfg.txt)"$'\n'
  cp squish.cfg before
  printf '1 2 3' >input
  (trap '' XFSZ; ulimit -f 4; "$MORVIL" squish.cfg all -w <input >out 2>err)
  status=$?
  status_is 2
  err_has "File too large"
  no_thanks
  cmp -s squish.cfg before || fail "the configuration changed"
}

t_full_disk_on_a_small_file_system() {
  mkdir small
  if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k tmpfs small 2>/dev/null; then
    echo "    skipped: cannot mount a small file system here"
    return
  fi
  trap 'umount small' RETURN
  bigcfg 900 >cfg.txt
  # The scratch copy fills the disk.
  put small/squish.cfg "$(cat cfg.txt)"$'\n'
  cp small/squish.cfg before
  printf '1 2 3' >input
  (cd small && "$MORVIL" squish.cfg all -w <../input >../out 2>../err)
  status=$?
  status_is 2
  err_has "squish.zel: No space left on device"
  cmp -s small/squish.cfg before || fail "the configuration changed"
  rm -f small/squish.zel small/setsq.bat
  # The scratch copy fits elsewhere; the replacement beside the
  # configuration does not.
  run small/squish.cfg all -w
  status_is 2
  err_has "cannot replace small/squish.cfg"
  err_has "No space left on device"
  no_thanks
  cmp -s small/squish.cfg before || fail "the configuration changed"
  [ "$(ls -A small)" = squish.cfg ] || fail "stray files beside the configuration: $(ls -A small)"
  [ -s squish.zel ] || fail "the new configuration should stay in squish.zel"
}

t_configuration_on_another_file_system() {
  local shm
  shm=$(mktemp -d /dev/shm/morvil.XXXXXX)
  put "$shm/squish.cfg" "$CFG"
  printf '1 2 3' >input
  run "$shm/squish.cfg" all -w
  status_is 0
  samedos "$shm/squish.cfg" "$NEW"
  absent squish.zel
  [ "$(ls -A "$shm")" = squish.cfg ] || fail "stray files: $(ls -A "$shm")"
  rm -rf "$shm"
}

t_symlinked_configuration_replaces_its_target() {
  mkdir real
  put real/squish.cfg "$CFG"
  ln -s real/squish.cfg squish.cfg
  printf '1 2 3' >input
  run squish.cfg all -w
  status_is 0
  [ -L squish.cfg ] || fail "the link was replaced by a file"
  samedos real/squish.cfg "$NEW"
  absent squish.zel
}

t_permission_bits_and_owner_are_kept() {
  put squish.cfg "$CFG"
  chmod 604 squish.cfg
  local owner
  owner=$(stat -c %u:%g squish.cfg)
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 squish.cfg
    owner=65534:65534
  fi
  printf '1 2 3' >input
  run squish.cfg all -w
  status_is 0
  [ "$(stat -c %a squish.cfg)" = 604 ] || fail "mode $(stat -c %a squish.cfg), expected 604"
  [ "$(stat -c %u:%g squish.cfg)" = "$owner" ] || fail "owner $(stat -c %u:%g squish.cfg), expected $owner"
  samedos squish.cfg "$NEW"
}

t_unreadable_configuration() {
  put squish.cfg "$CFG"
  chmod 000 squish.cfg
  runasuser squish.cfg all -w
  status_is 1
  E="$TITLE"$'\nReading squish.cfg  FILE NOT FOUND\n\n'"$USAGE"
  same out "$E"
  err_has "squish.cfg: Permission denied"
  chmod 644 squish.cfg
  samedos squish.cfg "$CFG"
  mkdir folder.cfg
  run folder.cfg
  status_is 1
  err_has "folder.cfg: Is a directory"
}

t_configuration_folder_not_writable() {
  mkdir locked
  put locked/squish.cfg "$CFG"
  chmod 555 locked
  printf '1 2 3' >input
  runasuser locked/squish.cfg all -w
  chmod 755 locked
  status_is 2
  err_has "cannot replace locked/squish.cfg"
  no_thanks
  samedos locked/squish.cfg "$CFG"
  samedos squish.zel "$NEW"
  [ "$(ls -A locked)" = squish.cfg ] || fail "stray files: $(ls -A locked)"
}

t_configuration_named_like_an_output_file() {
  for name in squish.zel setsq.bat; do
    put "$name" "$CFG"
    printf '1 2 3' >input
    run "$name" all -w
    status_is 2
    err_has "$name: is the file morvil writes"
    samedos "$name" "$CFG"
    rm -f "$name"
  done
  mkdir sub
  put sub/squish.cfg "$CFG"
  ln -s sub/squish.cfg squish.zel
  run sub/squish.cfg all -w
  status_is 2
  samedos sub/squish.cfg "$CFG"
}

runall
