# What a run leaves on the disk while it runs and after: its new versions
# have no name until it publishes (a run killed before leaves nothing), a
# named file where the system refuses unnamed ones, permission bits no
# wider than the operator's, every file and folder synced, and a signal
# ignored by whoever started it (nohup) stays ignored.
source "$(dirname "$0")/lib.sh"

CFG=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\n'
NEW=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m4 -$s2 -$d3 1:1/2\nEchoArea TWO c:\\msg\\two -$ -$m4 -$s2 -$d3 1:1/3\n'
BAT=$'SQSET c:\\msg\\one 4 2 3\nSQSET c:\\msg\\two 4 2 3\n'
ANSWERS=$'4\n2\n3\n 4\n2\n3\n '

# asking COMMAND...: starts COMMAND (a morvil run, area by area) in the
# background as $runner, its input the FIFO feed held open on descriptor 3,
# and waits for its first question.
asking() {
  mkfifo feed
  "$@" <feed >out 2>err &
  runner=$!
  exec 3>feed
  inside out "Number:" && return 0
  fail "the run never asked: $(cat out err)"
  return 1
}
# answer: gives the waiting run its answers and waits for its end.
answer() {
  printf '%s' "$ANSWERS" >&3
  exec 3>&-
  wait "$runner"
  status=$?
}
# replaced: checks that the run ended well, with squish.cfg and setsq.bat
# new and nothing else left.
replaced() {
  status_is 0
  samedos squish.cfg "$NEW"
  samedos setsq.bat "$BAT"
  no_temporaries
}
# linuxtrace: false, the scenario skipped, where strace cannot watch a
# Linux program.
linuxtrace() {
  unixmodes || { skip "Linux only"; return 1; }
  command -v strace >/dev/null || { skip "strace not installed"; return 1; }
  # The sanitizer build's leak check cannot run under ptrace.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
}
# temporaries FOLDER: the names of temporary files in FOLDER.
temporaries() { find "$1" -maxdepth 1 -name '.morvil-*'; }

# Mutations caught: createtemp() without O_TMPFILE; an unnamed file made
# with the umask's mode instead of 0600.
t_new_versions_have_no_name_until_the_run_publishes() {
  unixmodes || { skip "Linux only"; return; }
  mkdir cfg
  put cfg/squish.cfg "$CFG"
  cp cfg/squish.cfg before
  asking "$MORVIL" cfg/squish.cfg -w || return
  [ -z "$(temporaries cfg)$(temporaries .)" ] || fail "named while asking: $(temporaries cfg) $(temporaries .)"
  # The run holds them open, unnamed, readable by their owner alone.
  local fd unnamed=0
  for fd in /proc/"$runner"/fd/*; do
    case $(readlink "$fd") in
      *"/#"*" (deleted)")
        unnamed=$((unnamed + 1))
        [ "$(stat -L -c %a "$fd")" = 600 ] || fail "an unnamed copy has mode $(stat -L -c %a "$fd")" ;;
    esac
  done
  [ "$unnamed" = 2 ] || fail "$unnamed unnamed files open, not the new squish.cfg and setsq.bat"
  # Killed with no chance to clean up, it leaves nothing.
  kill -KILL "$runner"
  wait "$runner" 2>/dev/null
  exec 3>&-
  [ -z "$(temporaries cfg)$(temporaries .)" ] || fail "left: $(temporaries cfg) $(temporaries .)"
  cmp -s cfg/squish.cfg before || fail "the configuration changed"
  absent setsq.bat
}

# A run as a user without privileges names its files as root's does.
t_an_unprivileged_run_names_its_files_too() {
  unixmodes || { skip "Linux only"; return; }
  [ "$(id -u)" = 0 ] || { skip "needs root to run as another user"; return; }
  cp "$MORVIL" "$SCRATCH/morvil-user" && chmod 755 "$SCRATCH/morvil-user"
  put squish.cfg "$CFG"
  chmod 666 squish.cfg
  printf '4 2 3' >input
  setpriv --reuid=65534 --regid=65534 --clear-groups "$SCRATCH/morvil-user" squish.cfg all -w <input >out 2>err
  status=$?
  replaced
}

# Where the system will not link the descriptor itself (AT_EMPTY_PATH
# needs a privilege before Linux 6.10), the file is linked through /proc.
# Mutation caught: no /proc fallback after AT_EMPTY_PATH.
t_a_descriptor_not_linked_itself_is_linked_through_proc() {
  linuxtrace || return
  put squish.cfg "$CFG"
  printf '4 2 3' >input
  strace -o strace.log -e trace=linkat -e inject=linkat:error=ENOENT:when=1 \
    "$MORVIL" squish.cfg all -w <input >out 2>err
  status=$?
  grep -q 'AT_EMPTY_PATH) = -1 ENOENT.*(INJECTED)' strace.log || fail "no link was refused: $(cat strace.log)"
  grep -q 'linkat(AT_FDCWD, "/proc/self/fd/[0-9]*",.*AT_SYMLINK_FOLLOW) = 0' strace.log ||
    fail "not linked through /proc: $(cat strace.log)"
  replaced
}

# Where the system refuses a file without a name (FAT, some tmpfs), the
# copy is a named temporary file, removed as ever. Mutation caught: no
# fallback to a named file.
t_a_refused_unnamed_file_falls_back_to_a_named_one() {
  linuxtrace || return
  local error
  for error in EOPNOTSUPP EISDIR; do
    rm -rf cfg feed
    mkdir cfg
    put cfg/squish.cfg "$CFG"
    # The first open of the folder looks for what an earlier run left there;
    # the second is the one for the new squish.cfg.
    asking strace -o strace.log -P "$PWD/cfg" -e trace=openat -e inject=openat:error=$error:when=2 \
      "$MORVIL" cfg/squish.cfg -w || return
    grep -q "O_TMPFILE.*(INJECTED)" strace.log || fail "$error: no unnamed file was refused: $(cat strace.log)"
    [ -n "$(temporaries cfg)" ] || fail "$error: no named copy while asking"
    answer
    status_is 0
    samedos cfg/squish.cfg "$NEW"
    samedos cfg/squish.cfg.bak "$CFG"
    no_temporaries
  done
}

# The umask decides for a new setsq.bat only; every other file has the
# permission bits of its source, here a configuration kept private.
# Mutation caught: newfilemode() that does not read the umask (0600, or
# fchmod left out).
t_published_files_take_their_sources_mode() {
  unixmodes || { skip "wine shows no permission bits"; return; }
  local mask option
  for mask in 077 022; do
    for option in -w -a; do
      rm -f squish.cfg* squish.zel setsq.bat
      put squish.cfg "$CFG"
      chmod 600 squish.cfg
      printf '4 2 3' >input
      (umask $mask && "$MORVIL" squish.cfg all $option <input >out 2>err)
      status=$?
      status_is 0
      local bat=644
      [ $mask = 077 ] && bat=600
      local modes="squish.cfg=600 setsq.bat=$bat"
      [ $option = -w ] && modes+=" squish.cfg.bak=600" || modes+=" squish.zel=600"
      local pair
      for pair in $modes; do
        [ "$(stat -c %a "${pair%=*}")" = "${pair#*=}" ] ||
          fail "umask $mask $option: ${pair%=*} has mode $(stat -c %a "${pair%=*}"), not ${pair#*=}"
      done
    done
  done
  # A setsq.bat replaced keeps what the operator gave it.
  chmod 750 setsq.bat
  (umask 022 && "$MORVIL" squish.cfg all -w <input >out 2>err)
  [ "$(stat -c %a setsq.bat)" = 750 ] || fail "the replaced setsq.bat has mode $(stat -c %a setsq.bat)"
}

# Through the system calls themselves: each new file is synced before its
# rename, and the folders after.
t_every_file_and_folder_is_synced() {
  linuxtrace || return
  mkdir cfg
  put cfg/squish.cfg "$CFG"
  printf '4 2 3' >input
  strace -f -y -o strace.log -e trace=fsync,fdatasync,rename,renameat,renameat2 \
    "$MORVIL" cfg/squish.cfg all -w <input >out 2>err
  status=$?
  status_is 0
  # Mutations caught: posixfs::sync() without fsync; posixfs::syncfolder()
  # that syncs nothing.
  local files folders
  files=$(grep -c 'fsync([0-9]*<[^>]*/#[0-9]*>(deleted))' strace.log)
  [ "$files" -ge 2 ] || fail "$files new files synced, not squish.cfg and setsq.bat: $(cat strace.log)"
  grep -q "fsync([0-9]*<$PWD/cfg>)" strace.log || fail "cfg not synced: $(cat strace.log)"
  grep -q "fsync([0-9]*<$PWD>)" strace.log || fail "the working folder not synced: $(cat strace.log)"
  # The folder's sync comes after the rename into it.
  awk -v cfg="$PWD/cfg" '/rename.*squish\.cfg"/ { r = NR } index($0, "fsync(") && index($0, "<" cfg ">") { s = NR }
    END { exit !(r && s > r) }' strace.log || fail "cfg synced before its rename: $(cat strace.log)"
}

# nohup: a hangup that the run was started to ignore does not end it.
# Mutation caught: catchinterrupts() installing its handler over SIG_IGN.
t_an_ignored_hangup_stays_ignored() {
  unixmodes || { skip "wine ends no program by a signal"; return; }
  put squish.cfg "$CFG"
  asking bash -c 'trap "" HUP; exec "$0" squish.cfg -w' "$MORVIL" || return
  kill -HUP "$runner"
  sleep 0.3
  kill -0 "$runner" 2>/dev/null || fail "the hangup ended the run"
  answer
  status_is 0
  samedos squish.cfg "$NEW"
  # Not ignored, the hangup ends it with nothing changed.
  rm -f feed squish.cfg.bak setsq.bat
  put squish.cfg "$CFG"
  asking bash -c 'trap - HUP; exec "$0" squish.cfg -w' "$MORVIL" || return
  kill -HUP "$runner"
  wait "$runner"
  status=$?
  exec 3>&-
  status_is 129
  samedos squish.cfg "$CFG"
  no_temporaries
}

runall
