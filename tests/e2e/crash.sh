# A -w run over a configuration with three included files, killed by
# SIGKILL on entry to each rename, link, fsync and unlink it makes in turn
# (strace's fault injection), then run again: after the second run every
# file is wholly old or wholly new, as one set, nothing of the first run is
# left, and standard error says what the second run finished. The same
# with --apply over three bases (made by tests/sqdmake), the write of each
# base's limits among the calls: the bases' headers are of the set.
source "$(dirname "$0")/lib.sh"
SQDMAKE=${SQDMAKE:-$(dirname "$MORVIL")/tests/sqdmake}

CALLS="rename renameat renameat2 link linkat fsync fdatasync unlink unlinkat"
# The run under test, and with APPLY=1 its bases.
ARGS=(all -w)
APPLY=0
# The bases are made once, as their messages' dates follow the clock.
withbases() {
  ARGS=(all -w --apply)
  APPLY=1
  CALLS="$CALLS pwrite64"
  BASES=$PWD/bases
  mkdir -p "$BASES"
  "$SQDMAKE" "$BASES/one" 5 0 0 3 >/dev/null && "$SQDMAKE" "$BASES/two" 6 2 0 4 >/dev/null &&
    "$SQDMAKE" "$BASES/three" 0 0 9 2 >/dev/null || fail "sqdmake failed"
}

setup() {
  mkdir -p sub
  if [ "$APPLY" = 1 ]; then
    put squish.cfg $'Address 1:1/1\ninclude areas.cfg\nEchoArea ONE bases/one -$m5 1:1/1\ninclude sub/more.cfg\ninclude last.cfg\n'
    put areas.cfg $'EchoArea TWO bases/two -$m6 1:1/2\n'
    put sub/more.cfg $'; more\nEchoArea THREE bases/three -$d9 1:1/3\n'
    put last.cfg $'EchoArea FOUR bases/two -$ 1:1/4\n'
    cp -r "$BASES" bases
  else
    put squish.cfg $'Address 1:1/1\ninclude areas.cfg\nEchoArea ONE c:\\msg\\one -$m5 1:1/1\ninclude sub/more.cfg\ninclude last.cfg\n'
    put areas.cfg $'EchoArea TWO c:\\msg\\two -$m6 1:1/2\n'
    put sub/more.cfg $'; more\nEchoArea THREE c:\\msg\\three -$d9 1:1/3\n'
    put last.cfg $'EchoArea FOUR c:\\msg\\four -$ 1:1/4\n'
  fi
  put squish.cfg.bak $'an older backup\n'
  printf '4 2 3' >input
}
# Every file of the folder but the run's own input and output, with its
# content.
state() { find . -type f ! -name input ! -name out ! -name err ! -name trace -print0 | sort -z | xargs -0 sha1sum; }

# baseline: the folders old and new as a run leaves them, and a probe run's
# trace of CALLS; false, the scenario skipped, where strace cannot trace.
baseline() {
  canstrace || return 1
  mkdir old new probe
  (cd old && setup && state >../old.state)
  (cd new && setup && "$MORVIL" squish.cfg "${ARGS[@]}" <input >out 2>err) || fail "a clean run failed: $(cat new/err)"
  (cd new && state >../new.state)
  (cd probe && setup && strace -f -o trace -e trace="${CALLS// /,}" "$MORVIL" squish.cfg "${ARGS[@]}" <input >out 2>err)
  return 0
}
# calls CALL: how many times the probe run made CALL.
calls() { grep -cE "^[0-9]+ +$1\(" probe/trace; }
# injected CALL N WHAT: in the folder run, made afresh, a run with WHAT
# (signal=SIGKILL, error=EIO) injected at the N-th CALL; its status in $?.
injected() {
  rm -rf run && mkdir run && cd run && setup
  strace -f -o /dev/null -e trace="$1" -e inject="$1":"$3":when="$2" "$MORVIL" squish.cfg "${ARGS[@]}" <input >out 2>err
}

# tally: one point's outcome, in the file outcome, added to the counts
# old, new and finished of the scenario; a FAIL in it fails the scenario.
tally() {
  grep "FAIL" outcome && ok=0
  grep -qx new outcome && new=$((new + 1))
  grep -qx old outcome && old=$((old + 1))
  grep -qx finished outcome && finished=$((finished + 1))
}

killed_at_each_call() {
  baseline || return
  local call n points=0 finished=0 old=0 new=0
  for call in $CALLS; do
    for n in $(seq 1 "$(calls "$call")"); do
      points=$((points + 1))
      (
        injected "$call" "$n" signal=SIGKILL
        journal=$(find . -maxdepth 1 -name '.morvil-*.journal')
        "$MORVIL" squish.cfg NOSUCHAREA </dev/null >out 2>err
        [ "$?" = 3 ] || echo "FAIL: $call #$n: the second run ended $?: $(cat err)"
        left=$(find . -name '.morvil-*')
        [ -z "$left" ] || echo "FAIL: $call #$n: left behind: $left"
        state >../run.state
        if cmp -s ../run.state ../new.state; then
          echo "new"
        elif cmp -s ../run.state ../old.state; then
          echo "old"
        else
          echo "FAIL: $call #$n: the files are a mix:"
          diff ../old.state ../run.state | sed 's/^/      /'
        fi
        if [ -n "$journal" ]; then
          grep -q "finished its publish\|put every file back" err || echo "FAIL: $call #$n: the second run said nothing of the journal: $(cat err)"
          grep -q "finished its publish" err && echo "finished"
        fi
      ) >outcome 2>&1
      tally
    done
  done
  echo "    $points kill points: $old ended old, $new ended new ($finished of them finished by the next run)"
  [ "$points" -ge 20 ] || fail "only $points kill points"
  [ "$finished" -gt 0 ] || fail "no publish was finished by the next run"
  [ "$old" -gt 0 ] || fail "no run ended old"
}

# The same run with an error (EIO) injected at each of those calls in
# turn: a run that fails ends with status 2 and every file as it was, the
# older backup too, unless the message says what was left in place (a
# folder not synced, a file not removed once all was published); what the
# message says is what happened.
an_error_at_each_call() {
  baseline || return
  local call n points=0 finished=0 old=0 new=0
  for call in $CALLS; do
    for n in $(seq 1 "$(calls "$call")"); do
      points=$((points + 1))
      (
        injected "$call" "$n" error=EIO
        status=$?
        # The new versions it says it kept as .zel copies, and the files of
        # its own it says it could not remove, aside.
        for left in $(find . -name '*.zel' -o -name '.morvil-*'); do
          case $left in
            *.zel) grep -qF "is in ${left#./}" err || echo "FAIL: $call #$n: $left unannounced: $(cat err)" ;;
            *) grep -qF "cannot remove $PWD/${left#./}: " err || echo "FAIL: $call #$n: $left left unsaid: $(cat err)" ;;
          esac
        done
        state | grep -v '\.zel$\|/\.morvil-' >../run.state
        if cmp -s ../run.state ../old.state; then
          echo old
          [ "$status" = 2 ] || echo "FAIL: $call #$n: ended $status with the files old: $(cat err)"
          grep -q "was replaced" err && echo "FAIL: $call #$n: says a file was replaced: $(cat err)"
        elif cmp -s ../run.state ../new.state; then
          echo new
          if [ "$status" != 0 ]; then
            grep -q "may not survive\|cannot remove" err || echo "FAIL: $call #$n: ended $status, all new: $(cat err)"
          fi
          grep -q "every file is as it was" err && echo "FAIL: $call #$n: says all is as it was: $(cat err)"
        else
          echo "FAIL: $call #$n: the files are a mix ($(cat err)):"
          diff ../old.state ../run.state | sed 's/^/      /'
        fi
        "$MORVIL" squish.cfg NOSUCHAREA </dev/null >out 2>err
        [ -z "$(find . -name '.morvil-*')" ] || echo "FAIL: $call #$n: left behind: $(find . -name '.morvil-*')"
      ) >outcome 2>&1
      tally
    done
  done
  echo "    $points error points: $old ended old, $new ended new"
  [ "$old" -gt 0 ] || fail "no run ended old"
}

t_killed_at_each_call_then_run_again() { killed_at_each_call; }
t_an_error_at_each_call_leaves_every_file_as_it_was() { an_error_at_each_call; }
t_apply_killed_at_each_call_then_run_again() {
  withbases
  killed_at_each_call
}
t_apply_an_error_at_each_call_leaves_files_and_bases_as_they_were() {
  withbases
  an_error_at_each_call
}

# A -w run cut short in one working folder is finished by a run from
# another: the journal names the first run's working folder, whose
# setsq.bat it finishes there.
t_finished_from_another_working_folder() {
  canstrace || return
  mkdir cfg first second
  (cd cfg && setup)
  (cd first && strace -f -o /dev/null -e trace=rename -e inject=rename:signal=SIGKILL:when=2 \
    "$MORVIL" ../cfg/squish.cfg all -w <../cfg/input >out 2>err)
  [ -n "$(find cfg -name '.morvil-*.journal')" ] || { fail "no journal was left"; return; }
  (cd second && "$MORVIL" ../cfg/squish.cfg NOSUCHAREA </dev/null >out 2>err)
  status=$?
  status_is 3
  grep -q "finished its publish" second/err || fail "not finished: $(cat second/err)"
  grep -q "SQSET" first/setsq.bat || fail "the first folder's setsq.bat is not the new one"
  absent second/setsq.bat
  [ -z "$(find . -name '.morvil-*')" ] || fail "left behind: $(find . -name '.morvil-*')"
}

runall
