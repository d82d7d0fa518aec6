# Shared harness for the end-to-end scenarios. A script sources this file,
# defines functions named t_*, and calls runall. Each scenario runs in a fresh
# temporary folder; its checks compare outputs byte for byte.
set -u

MORVIL=$(realpath "$1")
passed=0
failed=0
SCRATCH=$(mktemp -d /tmp/morvil-e2e.XXXXXX)
chmod 755 "$SCRATCH"
trap 'killtmux; rm -rf "$SCRATCH"' EXIT

TITLE=$'\n\nMORVIL 1.0 by the Morvil project\n'
USAGE=$'\n\n\nMORVIL v1.0 by the Morvil project - a Squishing Utility\n\nUse one of these formats:\n\n'
USAGE+=$'   Syntax:   Morvil squish.cfg\n   Syntax:   Morvil x:\\pathto\\squish.cfg\n'
USAGE+=$'   Syntax:   Morvil squish.cfg all\n   Syntax:   Morvil squish.cfg AREATAG -w\n\n'
USAGE+=$'Adding \'-w\' to any of the above will result in\nchanges to your squish.cfg file reflecting those\n'
USAGE+=$'requested via the various prompts - see morvil.txt\nfor detailed information...........\n\n\n\n'
ASK=$'New Settings: \n\n    Number:     Keep:       Days:   \n'
GOON=$'\nEscape to exit and write bat file - any key to continue...\n'
GOONW=$'\nEscape to exit and write bat and config files - any key to continue\n'
THANKS=$'\n\n................Thankyou for Using Morvil................\nRun SETSQ.BAT to reset the *.sqd files for selected areas\n\n'
# The closing text of a run that wrote no setsq.bat.
NOTHANKS=$'\n\n................Thankyou for Using Morvil................\nNo SQSET line was written; setsq.bat is left as it was.\n\n'
# e_thanks_bak CFG: the closing text of a run that replaced CFG.
e_thanks_bak() { E+="${THANKS%$'\n'}The previous configuration is kept in $1.bak"$'\n\n'; }
# e_thanks_idle CFG: the closing text of a -w run that changed no limit in
# CFG, which writes no setsq.bat either.
e_thanks_idle() { E+="${NOTHANKS%$'\n'}No limit changed: $1 is left as it is."$'\n\n'; }

# The expected standard output is built up in E.
e() { E+=$1; }
# e_reading PATH: the start of every run that finds its configuration.
e_reading() { E+="$TITLE"$'\nReading '"$1"$'   \n\n'; }
# e_show CURRENT N K D: one area's screen; CURRENT with its line end.
e_show() { E+="$TITLE"$'\n\n\n\nCurrent Squish.cfg Line: \n'"$1"$'\n'"Number: $2    Keep: $3    Days: $4"$'\n\n'; }
# crlf TEXT: TEXT with DOS line ends.
crlf() { printf '%s' "${1//$'\n'/$'\r\n'}"; }
# put NAME TEXT: writes TEXT into NAME with DOS line ends.
put() { crlf "$2" >"$1"; }

# run ARG...: runs morvil with standard input from the file 'input' (empty
# when there is none); stdout to 'out', stderr to 'err', status in $status.
run() {
  [ -e input ] || : >input
  "$MORVIL" "$@" <input >out 2>err
  status=$?
}

fail() {
  echo "    FAIL: $*"
  ok=0
}
# unixmodes: true unless the program runs under wine, which cannot show
# permission bits, nor end a program by a signal.
unixmodes() { [ -z "${MORVIL_WINE:-}" ]; }
# skip REASON: the scenario cannot run here; it counts as skipped.
skip() {
  echo "    SKIP: $*"
  ok=skip
}

# same NAME EXPECTED: the file NAME holds exactly EXPECTED.
same() {
  local name=$1 expected=$2
  if [ ! -e "$name" ]; then
    fail "$name is missing"
    return
  fi
  if ! cmp -s "$name" <(printf '%s' "$expected"); then
    fail "$name differs (- expected, + actual):"
    diff <(printf '%s' "$expected" | cat -A) <(cat -A "$name") | sed 's/^/      /' | head -40
    if cmp -s <(tr -d '\r' <"$name") <(printf '%s' "$expected" | tr -d '\r'); then
      echo "      (only the line endings differ)"
    fi
  fi
}
# samedos NAME EXPECTED: NAME holds EXPECTED with DOS line ends.
samedos() { same "$1" "${2//$'\n'/$'\r\n'}"; }
absent() { [ ! -e "$1" ] || fail "$1 should not exist"; }
status_is() { [ "$status" = "$1" ] || fail "exit status $status, expected $1 (stderr: $(cat err))"; }
# out_line LINE: standard output holds LINE as a whole line.
out_line() { grep -qxF -- "$1" out || fail "the output lacks the line '$1': $(cat out)"; }
err_has() { grep -qF -- "$1" err || fail "stderr lacks '$1': $(cat err)"; }

# Runs every scenario. Exits 0 when none failed, 77 (skipped) when all
# were skipped, 1 otherwise.
no_thanks() { ! grep -q Thankyou out || fail "a failed run must not thank the operator"; }
# no_temporaries [FOLDER]: no temporary file of a run is left in FOLDER.
no_temporaries() { [ -z "$(find "${1:-.}" -name '.morvil-*')" ] || fail "temporary files left: $(find "${1:-.}" -name '.morvil-*')"; }
# mountsmall DIR: mounts a 64 KiB file system on the new folder DIR, or
# skips the scenario where that cannot be done. The caller unmounts it.
mountsmall() {
  mkdir "$1"
  if [ "$(id -u)" != 0 ] || ! mount -t tmpfs -o size=64k tmpfs "$1" 2>/dev/null; then
    skip "cannot mount a small file system here"
    return 1
  fi
}

# mkbase PATH NUMBER KEEP DAYS MESSAGES [FRAMEBYTES]: a Squish base PATH.sqd
# with a valid header, and FRAMEBYTES bytes of frames after it, and its
# index PATH.sqi, 12 bytes a message.
mkbase() {
  perl -e 'print pack("v x2 V V V x108 V v v x124", 256, $ARGV[4], $ARGV[4], $ARGV[2], $ARGV[1], $ARGV[3], 28), "F" x ($ARGV[5] // 0)' \
    "$@" >"$1.sqd"
  head -c $((12 * $5)) /dev/zero >"$1.sqi"
}

# linkedrun: squish.cfg a symbolic link to real/squish.cfg, run with all -w;
# the link stays one, its target and the backup beside the target hold the
# new and the old configuration, and no backup is made beside the link.
linkedrun() {
  mkdir real
  put real/squish.cfg "$CFG"
  ln -s real/squish.cfg squish.cfg
  printf '4 2 3' >input
  run squish.cfg all -w
  status_is 0
  [ "$(readlink squish.cfg)" = real/squish.cfg ] || fail "squish.cfg is no longer the link: $(ls -l squish.cfg)"
  samedos real/squish.cfg "$NEW"
  samedos real/squish.cfg.bak "$CFG"
  absent squish.cfg.bak
}

# bigcfg N: a configuration of N area lines.
bigcfg() {
  local i text="Address 1:1/1"$'\n'
  for i in $(seq 1 "$1"); do text+="EchoArea AREA$i c:\\msg\\area$i -\$m100 1:1/$i"$'\n'; done
  printf '%s' "$text"
}

# inside FILE TEXT: waits up to 10 s until a process in the background has
# written TEXT into FILE; false when it never does.
inside() {
  local i
  for i in $(seq 100); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Terminal scenarios: each has a tmux server of its own, on a socket in its
# folder; screen reads the pane, waitfor REGEX waits up to 20 s for it.
tm() { tmux -u -S "$PWD/tmux.sock" "$@"; }
killtmux() { for s in "$SCRATCH"/*/tmux.sock; do tmux -S "$s" kill-server 2>/dev/null; done; }
screen() { tm capture-pane -p -t t 2>/dev/null; }
waitfor() {
  local i
  for i in $(seq 200); do
    screen | grep -qE -- "$1" && return 0
    sleep 0.1
  done
  fail "timed out waiting for '$1'; the screen:"
  screen | sed 's/^/      | /'
  return 1
}

# canstrace: true where strace can trace (else the scenario is skipped);
# the sanitizer build's leak check, which cannot run under ptrace, is off
# for the rest of the scenario.
canstrace() {
  if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
    skip "strace is missing or cannot trace here"
    return 1
  fi
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
}

runall() {
  local t skipped=0
  for t in $(declare -F | awk '$3 ~ /^t_/ {print $3}'); do
    ok=1
    local dir="$SCRATCH/$t"
    mkdir -p "$dir"
    chmod 777 "$dir"
    (cd "$dir" && "$t") >"$dir.log" 2>&1 || ok=0
    if grep -q "FAIL:" "$dir.log"; then
      ok=0
    elif grep -q "SKIP:" "$dir.log"; then
      ok=skip
    fi
    if [ "$ok" = 1 ]; then
      passed=$((passed + 1))
      echo "ok   $t"
    elif [ "$ok" = skip ]; then
      skipped=$((skipped + 1))
      echo "skip $t"
      cat "$dir.log"
    else
      failed=$((failed + 1))
      echo "FAIL $t"
      cat "$dir.log"
    fi
  done
  echo "$passed passed, $failed failed, $skipped skipped"
  [ "$failed" = 0 ] || exit 1
  [ "$passed" = 0 ] && [ "$skipped" -gt 0 ] && exit 77
  exit 0
}
