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

CFG=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\n'
NEW=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:1/2\nEchoArea TWO c:\\msg\\two -$ -$m4 -$s2 -$d3 1:1/3\n'


t_read_only_working_folder() {
  put squish.cfg "$CFG"
  chmod 555 .
  printf '4 2 3' >input 2>/dev/null || true
  runasuser squish.cfg all -w
  chmod 777 .
  status_is 2
  err_has "cannot write beside squish.cfg"
  err_has "Permission denied"
  no_thanks
  samedos squish.cfg "$CFG"
  # Without -w the outputs go into the working folder, which is named as
  # a folder, not by a temporary file's name.
  mkdir cfg
  put cfg/squish.cfg "$CFG"
  chmod 777 cfg
  chmod 555 .
  runasuser cfg/squish.cfg all
  chmod 777 .
  status_is 2
  same err $'morvil: cannot write in the working folder, where setsq.bat is written (Permission denied); nothing was changed\n'
  no_thanks
}


t_folder_in_the_way_of_the_scratch_copy_or_batch_file() {
  put squish.cfg "$CFG"
  printf '4 2 3' >input
  mkdir squish.zel
  run squish.cfg all -a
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
  printf '4 2 3' >input
  (trap '' XFSZ; ulimit -f 4; "$MORVIL" squish.cfg all -w <input >out 2>err)
  status=$?
  status_is 2
  err_has "File too large"
  no_thanks
  cmp -s squish.cfg before || fail "the configuration changed"
}


t_configuration_on_another_file_system() {
  local shm
  shm=$(mktemp -d /dev/shm/morvil.XXXXXX)
  put "$shm/squish.cfg" "$CFG"
  printf '4 2 3' >input
  run "$shm/squish.cfg" all -w
  status_is 0
  samedos "$shm/squish.cfg" "$NEW"
  absent squish.zel
  [ "$(ls -A "$shm")" = "$(printf 'squish.cfg\nsquish.cfg.bak')" ] || fail "stray files: $(ls -A "$shm")"
  rm -rf "$shm"
}

t_symlinked_configuration_replaces_its_target() {
  linkedrun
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
  printf '4 2 3' >input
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
  err_has "folder.cfg: not a regular file"
}

t_configuration_folder_not_writable() {
  mkdir locked
  put locked/squish.cfg "$CFG"
  chmod 555 locked
  printf '4 2 3' >input
  runasuser locked/squish.cfg all -w
  chmod 755 locked
  status_is 2
  err_has "cannot write beside locked/squish.cfg"
  no_thanks
  samedos locked/squish.cfg "$CFG"
  absent squish.zel
  absent setsq.bat
  [ "$(ls -A locked)" = squish.cfg ] || fail "stray files: $(ls -A locked)"
}

# A folder the run cannot write in is found before any question is asked,
# in every mode; -a writes in the working folder alone, its journal too,
# so a configuration's folder it cannot write is no hindrance.
t_folders_it_cannot_write_are_found_before_asking() {
  mkdir locked work
  put locked/squish.cfg $'Address 1:1/1\ninclude inc.cfg\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\n'
  put locked/inc.cfg $'EchoArea TWO c:\\msg\\two -$ 1:1/3\n'
  chmod 555 locked
  printf '4 2 3' >input
  local -a rows=(
    "-w|cannot write beside locked/squish.cfg ("
    "|"
    "-a|"
  )
  local row option said
  for row in "${rows[@]}"; do
    option=${row%%|*} said=${row#*|}
    echo "  row: all $option"
    runasuser locked/squish.cfg all $option
    if [ -n "$said" ]; then
      status_is 2
      err_has "$said"
      err_has "/locked: Permission denied); nothing was changed"
      grep -qF "New Settings" out && fail "a question was asked: $(cat out)"
    else
      status_is 0
    fi
  done
  [ -e squish.zel ] && [ -e inc.zel ] || fail "-a kept no copies: $(ls -A)"
  [ "$(ls -A locked)" = "$(printf 'inc.cfg\nsquish.cfg')" ] || fail "stray files: $(ls -A locked)"
  # The working folder: in every mode.
  chmod 555 work
  for option in -w -a ""; do
    echo "  row: all $option from a folder it cannot write"
    chmod 777 locked
    (cd work && asuser "$SCRATCH/morvil" ../locked/squish.cfg all $option <../input >../out 2>../err)
    status=$?
    status_is 2
    err_has "cannot write in the working folder, where setsq.bat is written (Permission denied); nothing was changed"
    grep -qF "New Settings" out && fail "a question was asked: $(cat out)"
  done
  chmod 755 work
  [ -z "$(ls -A work)" ] || fail "stray files: $(ls -A work)"
}

# A backup that already is a second name of its file (made by ln): the
# rename onto it does nothing, and the staged name is removed all the same.
t_a_backup_that_is_a_second_name_of_its_file() {
  put squish.cfg "$CFG"
  ln squish.cfg squish.cfg.bak
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 0
  samedos squish.cfg.bak "$CFG"
  samedos squish.cfg "$NEW"
  no_temporaries
}

t_configuration_named_like_an_output_file() {
  for name in squish.zel setsq.bat; do
    put "$name" "$CFG"
    printf '4 2 3' >input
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


t_links_named_like_the_outputs_are_replaced_not_followed() {
  put squish.cfg "$CFG"
  echo precious >target1
  echo precious >target2
  ln -s target1 squish.zel
  ln -s target2 setsq.bat
  printf '4 2 3' >input
  run squish.cfg all -a
  status_is 0
  [ ! -L squish.zel ] && [ ! -L setsq.bat ] || fail "a link was written through"
  samedos squish.zel "$NEW"
  samedos setsq.bat $'SQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\two 4 2 3\n'
  same target1 $'precious\n'
  same target2 $'precious\n'
}

# waiting ARG...: starts morvil in the background with an input that never
# comes, and waits until it asks its first question (it then holds its
# locks). The pipe's writer is in $feeder, morvil in $waiter.
waiting() {
  mkfifo feed
  sleep 30 >feed &
  feeder=$!
  # A shell without job control starts a background command with SIGINT
  # and SIGQUIT ignored, which morvil then keeps ignoring; started so, it
  # gets them as a run started from a terminal does.
  (
    trap - INT QUIT
    exec "$MORVIL" "$@" <feed >out1 2>err1
  ) &
  waiter=$!
  inside out1 "Number:" && return 0
  fail "the first run never asked: $(cat out1 err1)"
}

t_a_second_run_on_the_same_file_or_folder_refuses() {
  put squish.cfg "$CFG"
  put other.cfg "$CFG"
  mkdir elsewhere
  ln -s ../squish.cfg elsewhere/alias.cfg
  waiting squish.cfg -w
  printf '4 2 3' >input
  (cd elsewhere && "$MORVIL" alias.cfg all -w <../input >../out 2>../err)
  status=$?
  status_is 2
  err_has "alias.cfg is being edited by another morvil"
  run other.cfg all -w
  status_is 2
  err_has "another morvil is writing setsq.bat and squish.zel in this folder"
  samedos other.cfg "$CFG"
  kill "$feeder"
  wait "$waiter"
  status=$?
  status_is 0
  rm -f feed
  # Once the first run has ended, the next one may go on.
  run other.cfg all -w
  status_is 0
  samedos other.cfg "$NEW"
  absent elsewhere/setsq.bat
}

interrupted() {
  put squish.cfg "$CFG"
  printf 'SQSET old 4 2 3\r\n' >setsq.bat
  waiting squish.cfg -w
  kill -"$1" "$waiter"
  wait "$waiter"
  status=$?
  kill "$feeder" 2>/dev/null
  [ "$status" -gt 128 ] || fail "SIG$1 did not end the run by the signal (status $status)"
  samedos squish.cfg "$CFG"
  same setsq.bat $'SQSET old 4 2 3\r\n'
  absent squish.zel
  absent squish.cfg.bak
  no_temporaries
}
t_sigint_leaves_everything_as_it_was() { interrupted INT; }
t_sigterm_leaves_everything_as_it_was() { interrupted TERM; }

# Where the system refuses a temporary file without a name (made to here,
# by strace, for the first one the run makes), it gets a name at once, and
# an interrupt while the run asks removes it all the same.
t_an_interrupt_takes_a_named_temporary_too() {
  canstrace || return
  put squish.cfg "$CFG"
  strace -f -o trace -e trace=openat "$MORVIL" squish.cfg -w </dev/null >/dev/null 2>&1
  local n
  n=$(grep -E 'openat\(' trace | grep -n O_TMPFILE | head -1 | cut -d: -f1)
  if [ -z "$n" ]; then
    skip "no unnamed temporary files here"
    return
  fi
  local real=$MORVIL
  MORVIL=strace waiting -f -o /dev/null -e trace=openat -e inject=openat:error=EOPNOTSUPP:when="$n" "$real" squish.cfg -w
  MORVIL=$real
  [ -n "$(find . -name '.morvil-*')" ] || fail "no named temporary file while the run asks"
  # strace holds off the signals sent to it: the run itself is interrupted.
  kill -INT "$(pgrep -P "$waiter")"
  wait "$waiter"
  kill "$feeder" 2>/dev/null
  samedos squish.cfg "$CFG"
  no_temporaries
}

t_a_fifo_is_no_configuration() {
  mkfifo pipe.cfg
  timeout 10 "$MORVIL" pipe.cfg -w </dev/null >out 2>err
  status=$?
  status_is 1
  err_has "pipe.cfg: not a regular file"
  [ -p pipe.cfg ] || fail "the FIFO was replaced"
}

runall
