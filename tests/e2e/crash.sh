# A -w run over a configuration with three included files, killed by
# SIGKILL on entry to each rename, link, fsync and unlink it makes in turn
# (strace's fault injection), then run again: after the second run every
# file is wholly old or wholly new, as one set, nothing of the first run is
# left, and standard error says what the second run finished.
source "$(dirname "$0")/lib.sh"

CALLS="rename renameat renameat2 link linkat fsync fdatasync unlink unlinkat"

setup() {
  mkdir -p sub
  put squish.cfg $'Address 1:1/1\ninclude areas.cfg\nEchoArea ONE c:\\msg\\one -$m5 1:1/1\ninclude sub/more.cfg\ninclude last.cfg\n'
  put areas.cfg $'EchoArea TWO c:\\msg\\two -$m6 1:1/2\n'
  put sub/more.cfg $'; more\nEchoArea THREE c:\\msg\\three -$d9 1:1/3\n'
  put last.cfg $'EchoArea FOUR c:\\msg\\four -$ 1:1/4\n'
  put squish.cfg.bak $'an older backup\n'
  printf '4 2 3' >input
}
# Every file of the folder but the run's own input and output, with its
# content.
state() { find . -type f ! -name input ! -name out ! -name err ! -name trace -print0 | sort -z | xargs -0 sha1sum; }

t_killed_at_each_call_then_run_again() {
  if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
    skip "strace is missing or cannot trace here"
    return
  fi
  mkdir old new
  (cd old && setup && state >../old.state)
  (cd new && setup && "$MORVIL" squish.cfg all -w <input >out 2>err) || fail "a clean run failed"
  (cd new && state >../new.state)
  local call n count points=0 finished=0 old=0 new=0
  mkdir probe
  (cd probe && setup && strace -f -o trace -e trace="${CALLS// /,}" "$MORVIL" squish.cfg all -w <input >out 2>err)
  for call in $CALLS; do
    count=$(grep -cE "^[0-9]+ +$call\(" probe/trace)
    for n in $(seq 1 "$count"); do
      points=$((points + 1))
      rm -rf run && mkdir run
      (
        cd run && setup
        strace -f -o /dev/null -e trace="$call" -e inject="$call":signal=SIGKILL:when="$n" \
          "$MORVIL" squish.cfg all -w <input >out 2>err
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
      grep "FAIL" outcome && ok=0
      grep -qx new outcome && new=$((new + 1))
      grep -qx old outcome && old=$((old + 1))
      grep -qx finished outcome && finished=$((finished + 1))
    done
  done
  echo "    $points kill points: $old ended old, $new ended new ($finished of them finished by the next run)"
  [ "$points" -ge 20 ] || fail "only $points kill points"
  [ "$finished" -gt 0 ] || fail "no publish was finished by the next run"
  [ "$old" -gt 0 ] || fail "no run ended old"
}

runall
