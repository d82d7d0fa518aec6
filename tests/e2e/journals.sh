# Journals that another user put beside a configuration root runs morvil
# over: the configuration's folder belongs to that user, who forges
# journals (forge.py writes them whole, their checksum right), or puts
# something odd at the journal's name or with the temporaries' mark. Each
# is refused or left alone, named, and nothing outside the configuration's
# files is touched; the next run does not fail. Root only: skipped
# elsewhere.
source "$(dirname "$0")/lib.sh"

FORGE="$(dirname "$(realpath "$0")")/forge.py"
CFG=$'Address 1:1/1\ninclude areas.cfg\nEchoArea ONE c:\\msg\\one -$m5 1:1/1\n'
AREAS=$'EchoArea TWO c:\\msg\\two -$m6 1:1/2\n'

# The other user, and what it does as itself.
other() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# setup: cfg/ and its files belong to the other user; outside/ holds root's
# files that no journal of cfg/squish.cfg may touch. Sets MARK (the
# temporaries' mark), JOURNAL (the journal's name) and WHERE (cfg/'s real
# path). False, the scenario skipped, where that cannot be arranged.
setup() {
  if [ "$(id -u)" != 0 ] || ! id nobody >/dev/null 2>&1 || ! command -v python3 >/dev/null; then
    skip "needs root, the user nobody and python3"
    return 1
  fi
  mkdir cfg outside outside/folder
  put cfg/squish.cfg "$CFG"
  put cfg/areas.cfg "$AREAS"
  printf 'root alone\n' >outside/victim
  chmod 600 outside/victim
  chown -R nobody:nogroup cfg
  printf '4 2 3' >input
  WHERE=$(realpath cfg)
  MARK=$(python3 "$FORGE" mark cfg/squish.cfg)
  JOURNAL=$WHERE/${MARK%-}.journal
  other sh -c "printf 'evil\n' >cfg/${MARK}evil"
}
# Every file outside the journal, with its content and owner.
state() {
  find cfg outside -maxdepth 1 ! -name "${MARK%-}.journal" \( -type f -o -type d \) -printf '%p %u %m\n' 2>/dev/null |
    sort
  sha1sum cfg/squish.cfg cfg/areas.cfg outside/victim
}
# refused WHY: a run that looks and one that publishes each report the
# journal as left alone for WHY, change nothing outside the configuration,
# and do not fail.
refused() {
  local why=$1 before
  before=$(state)
  run cfg/squish.cfg NOSUCHAREA
  status_is 3
  err_has "morvil: left the journal $JOURNAL alone and did nothing of it: "
  err_has "$why"
  [ "$before" = "$(state)" ] || fail "files changed: $(diff <(echo "$before") <(state))"
  [ ! -e /etc/morvil-forged ] || { rm -f /etc/morvil-forged; fail "the journal put a file in /etc"; }
  run cfg/squish.cfg NOSUCHAREA
  status_is 3
  err_has "left the journal $JOURNAL alone"
  # The next publish goes on: its own journal takes the name.
  run cfg/squish.cfg all -w
  status_is 0
  grep -qF -- '-$m4' cfg/squish.cfg || fail "the publish did not happen: $(cat cfg/squish.cfg)"
  same outside/victim $'root alone\n'
  [ "$(stat -c %U outside/victim)" = root ] || fail "the victim changed hands"
}
# forged BY STEP...: a whole journal with these steps, written by BY (other
# or root); root's is made as a run of root makes one (mode 0600). The
# other user's is written by it, from what root forged.
forged() {
  local by=$1
  shift
  if [ "$by" = other ]; then
    python3 "$FORGE" journal forged "$@"
    other sh -c "cat >'$JOURNAL'" <forged
  else
    python3 "$FORGE" journal "$JOURNAL" "$@"
    chmod 600 "$JOURNAL"
  fi
}
identity() { stat -c '%d,%i' "$1"; }

t_a_journal_of_another_user_is_refused() {
  setup || return
  forged other "$WHERE/squish.cfg,$WHERE/${MARK}evil,5,0000000000000000,$(identity cfg/${MARK}evil),-"
  refused "it is owned by user $(id -u nobody) or writable by others, so no run of this user wrote it"
  [ -e "cfg/${MARK}evil" ] || fail "the other user's file was swept away"
}

# Journals that pass the owner check (as if root's own were altered)
# and name what no publish of the configuration holds.
t_a_journal_naming_other_files_is_refused() {
  setup || return
  local victim evil gone
  victim=$(identity outside/victim)
  evil=$WHERE/${MARK}evil gone=$WHERE/${MARK}gone
  local -a rows=(
    "lies neither beside the configuration's files nor in the working folder|/etc/morvil-forged,$evil,5,$(python3 "$FORGE" sum "cfg/${MARK}evil"),$(identity "cfg/${MARK}evil"),-"
    "lies neither beside|$PWD/outside/victim,$gone,11,0000000000000000,$victim,-"
    "is no temporary file of this configuration beside|$WHERE/squish.cfg.bak,$PWD/outside/folder,0,t0,$(identity outside/folder),-"
    "is no temporary file of this configuration beside|$WHERE/squish.cfg,$PWD/outside/victim,11,t0,$victim,-"
    "is no file that a publish of this configuration writes|$WHERE/stolen,$evil,5,t0,$(identity "cfg/${MARK}evil"),-"
    "is no temporary file of this configuration beside|$WHERE/squish.cfg,$WHERE/areas.cfg,1,t0,1,1,$PWD/outside/victim"
  )
  local row
  for row in "${rows[@]}"; do
    echo "  row: ${row#*|}"
    put cfg/squish.cfg "$CFG"
    chown nobody:nogroup cfg/squish.cfg
    forged root "${row#*|}"
    refused "${row%%|*}"
  done
}

# The temporaries a refused journal names are its run's, if anyone's: the
# sweep leaves them, though they are this user's.
t_what_a_refused_journal_names_is_not_swept() {
  setup || return
  printf 'kept\n' >"cfg/${MARK}kept"
  forged root "$WHERE/stolen,$WHERE/${MARK}kept,5,t0,$(identity "cfg/${MARK}kept"),-"
  run cfg/squish.cfg NOSUCHAREA
  status_is 3
  err_has "left the journal $JOURNAL alone"
  same "cfg/${MARK}kept" $'kept\n'
}

# Odd things at the journal's name: each is named, read no further than a
# journal can be, and no run fails for it.
t_odd_things_at_the_journals_name() {
  setup || return
  local -a rows=(symlink fifo folder sparse held)
  local row holder
  for row in "${rows[@]}"; do
    echo "  row: $row"
    rm -rf "$JOURNAL"
    holder=
    case $row in
      symlink) ln -s /dev/zero "$JOURNAL" ;;
      fifo) other mkfifo "$JOURNAL" ;;
      folder) other mkdir "$JOURNAL" ;;
      sparse) truncate -s 3G "$JOURNAL" && chmod 600 "$JOURNAL" ;;
      held)
        other sh -c "printf x >'$JOURNAL'"
        other flock "$JOURNAL" sleep 60 &
        holder=$!
        sleep 0.3
        ;;
    esac
    case $row in
      symlink) why="$JOURNAL: is a symbolic link" ;;
      fifo) why="it is not a regular file" ;;
      folder) why="it is a folder" ;;
      sparse) why="it holds 3221225472 bytes, more than a publish of this configuration writes" ;;
      held) why="it is owned by user $(id -u nobody)" ;;
    esac
    refused "$why"
    [ -z "$holder" ] || kill "$holder"
    wait 2>/dev/null
  done
}

# What carries the mark but no run of this user made is left, and said.
t_the_sweep_takes_only_its_own_files() {
  setup || return
  ln -s "$PWD/outside/victim" "cfg/${MARK}link"
  other mkfifo "cfg/${MARK}fifo"
  other mkdir "cfg/${MARK}folder"
  ln -s "$PWD/outside/victim" "${MARK}link"
  touch "${MARK}mine"
  run cfg/squish.cfg NOSUCHAREA
  status_is 3
  err_has "morvil: removed what an earlier run that was cut short left: $PWD/${MARK}mine"
  err_has "morvil: left alone, as no run of morvil of this user made them: "
  local name
  for name in "cfg/${MARK}link" "cfg/${MARK}fifo" "cfg/${MARK}folder" "cfg/${MARK}evil" "${MARK}link"; do
    [ -e "$name" ] || [ -L "$name" ] || fail "$name was removed"
    err_has "$(realpath -s "$name")"
  done
  absent "${MARK}mine"
  same outside/victim $'root alone\n'
  run cfg/squish.cfg all -w
  status_is 0
}

# A publish cut short through one path to the configuration's folder is
# finished by a run through another (a bind mount, a linked folder), and
# no later run through the first puts the old files back.
t_the_journal_is_found_by_any_path() {
  if [ "$(id -u)" != 0 ]; then
    skip "needs root"
    return
  fi
  canstrace || return
  mkdir real mounted
  put real/squish.cfg "$CFG"
  put real/areas.cfg "$AREAS"
  ln -s real linked
  if ! mount --bind real mounted 2>/dev/null; then
    skip "cannot bind-mount here"
    return
  fi
  trap 'umount mounted' RETURN
  printf '4 2 3' >input
  local first second
  for first in mounted linked real; do
    for second in real mounted linked; do
      [ "$first" = "$second" ] && continue
      echo "  row: cut short through $first, run again through $second"
      put real/squish.cfg "$CFG"
      put real/areas.cfg "$AREAS"
      rm -f real/*.bak setsq.bat
      strace -f -o /dev/null -e trace=rename -e inject=rename:signal=SIGKILL:when=2 \
        "$MORVIL" "$first/squish.cfg" all -w <input >out 2>err
      [ -n "$(find real -name '.morvil-*.journal')" ] || { fail "no journal was left"; continue; }
      run "$second/squish.cfg" NOSUCHAREA
      status_is 3
      err_has "finished its publish"
      grep -qF -- '-$m4' real/squish.cfg || fail "not published: $(cat real/squish.cfg)"
      run "$first/squish.cfg" NOSUCHAREA
      status_is 3
      grep -q "put every file back" err && fail "a later run undid the publish: $(cat err)"
      grep -qF -- '-$m4' real/squish.cfg || fail "undone: $(cat real/squish.cfg)"
      [ -z "$(find real . -maxdepth 1 -name '.morvil-*')" ] || fail "left behind: $(find real . -name '.morvil-*')"
    done
  done
}

runall
