# Morvil in a real terminal: tmux runs it, send-keys types, capture-pane
# reads the screen, and the terminal's settings are compared before and
# after, also when a signal ends Morvil while it waits for a key.
source "$(dirname "$0")/lib.sh"


# The wrapper run in the pane: prints a marker line, records the terminal's
# settings around Morvil, and waits so that the screen can be read.
cat >"$SCRATCH/wrap.sh" <<'WRAP'
stty -g >before
echo "LEFT OVER FROM BEFORE"
"$@"
echo "status $?" >status
stty -g >after
echo WRAPDONE
sleep 600
WRAP

# start ARG...: runs morvil with ARG in a fresh pane in the current folder.
start() {
  tm -f /dev/null new-session -d -x 100 -y 40 -s t -c "$PWD" bash "$SCRATCH/wrap.sh" "$MORVIL" "$@"
}
keys() { tm send-keys -t t "$@"; }
type() { tm send-keys -t t -l "$1"; tm send-keys -t t Enter; }
# answer A B C: waits for each prompt and types the answer.
answer() {
  waitfor '^    Number:$' && type "$1" &&
    waitfor '^    Keep:$' && type "$2" &&
    waitfor '^    Days:$' && type "$3" &&
    waitfor '^Escape to exit'
}
# settings: the pane terminal's current settings.
settings() { stty -g -F "$(tm display -p -t t '#{pane_tty}')"; }

CFG=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\nEchoArea THREE c:\\msg\\three -$ 1:1/4\n'

t_dialogue_on_a_terminal() {
  local MORE=$'EchoArea FOUR c:\\msg\\four -$ -$m9 1:1/5\nEchoArea FIVE c:\\msg\\five -$ -$m8 1:1/6\n'
  put squish.cfg "$CFG"$'EchoArea FOUR c:\\msg\\four -$ 1:1/5\nEchoArea FIVE c:\\msg\\five -$ 1:1/6\n'
  start squish.cfg -a
  waitfor '^    Number:$' || return
  # The screen was cleared: the wrapper's line is gone, the title stands on
  # the third row, the area line below.
  screen | grep -q "LEFT OVER" && fail "the screen was not cleared"
  [ "$(screen | sed -n 3p)" = "MORVIL 1.0 by the Morvil project" ] || fail "title not at the top"
  screen | grep -qx 'ONE c:\\msg\\one -$m100 1:1/2' || fail "area line not shown"
  # Which area of how many, on the row above the area's.
  [ "$(screen | grep -B1 '^Current Squish.cfg Line:' | head -1)" = "Area 1 of 5" ] ||
    fail "no bearing above the area: $(screen | head -8)"
  answer 12 "" 5 || return
  keys Right   # an arrow key goes on
  waitfor '^TWO c:' || return
  screen | grep -qx 'Area 2 of 5' || fail "the second screen's bearing: $(screen | grep '^Area')"
  answer "" 7 "" || return
  keys x       # an ordinary key goes on
  waitfor '^THREE c:' || return
  answer 3 1 1 || return
  keys F5      # a function key's sequence is one key, none of it left over
  waitfor '^FOUR c:' || return
  answer 9 "" "" || return
  keys -l é    # so is a character of several bytes
  waitfor '^FIVE c:' || return
  answer 8 "" "" || return
  keys Escape
  waitfor '^WRAPDONE' || return
  screen | grep -q "Thankyou for Using Morvil" || fail "no closing text"
  same status $'status 0\n'
  cmp -s before after || fail "terminal settings changed: $(cat before) -> $(cat after)"
  samedos setsq.bat $'SQSET c:\\msg\\one 12 0 5\nSQSET c:\\msg\\two 0 7 0\nSQSET c:\\msg\\three 3 1 1\nSQSET c:\\msg\\four 9 0 0\nSQSET c:\\msg\\five 8 0 0\n'
  samedos squish.zel $'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m12 -$d5 1:1/2\nEchoArea TWO c:\\msg\\two -$ -$s7 1:1/3\nEchoArea THREE c:\\msg\\three -$ -$m3 -$s1 -$d1 1:1/4\n'"$MORE"
}

t_escape_stops_after_the_first_area() {
  put squish.cfg "$CFG"
  start squish.cfg -w
  answer 3 "" "" || return
  keys Escape
  waitfor '^WRAPDONE' || return
  samedos setsq.bat $'SQSET c:\\msg\\one 3 0 0\n'
  samedos squish.cfg $'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m3 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\nEchoArea THREE c:\\msg\\three -$ 1:1/4\n'
  cmp -s before after || fail "terminal settings changed"
}

t_the_count_leaves_no_spinner_frame() {
  local lines="" i
  for i in $(seq 300); do lines+="EchoArea A$i c:\\msg\\a$i -\$ 1:1/$i"$'\n'; done
  put squish.cfg "$lines"
  start squish.cfg all
  waitfor '^Number:$' || return
  local reading universal
  reading=$(screen | grep -n '^Reading' | cut -d: -f1)
  universal=$(screen | grep -n '^UNIVERSAL' | cut -d: -f1)
  screen | grep -q "LEFT OVER" && fail "the screen was not cleared"
  [ "$(screen | grep '^Reading')" = "Reading squish.cfg" ] || fail "the Reading line is not clean: $(screen | grep '^Reading' | cat -A)"
  # The count ends two lines below the Reading line; the universal prompt
  # begins with a blank and three line ends from there.
  [ $((universal - reading)) = 5 ] || fail "Reading on row $reading, UNIVERSAL on row $universal"
  type "4 2 3"
  # On a terminal the run asks before it writes.
  waitfor '^Write\? \[y/N\]' && keys y || return
  waitfor '^WRAPDONE' || return
  # 300 turns of the spinner in place, and then it is erased.
  screen | grep -qx 'Resetting for 301  frigging areas.....' || fail "Resetting line: $(screen | grep Resetting)"
  same status $'status 0\n'
}

# The count pauses a little a line for the spinner to be seen, but a long
# configuration does not keep the operator waiting for the first prompt.
t_the_first_prompt_comes_soon_after_a_long_count() {
  local lines
  lines=$(bigcfg 10000)
  printf '%s' "$lines" >squish.cfg
  local t0 t1 i
  t0=$(date +%s%N)
  start squish.cfg
  for i in $(seq 1000); do
    screen | grep -q '^    Number:$' && break
    sleep 0.01
  done
  t1=$(date +%s%N)
  screen | grep -qx 'Area 1 of 10000' || fail "no bearing on the first screen: $(screen | grep '^Area')"
  local ms=$(((t1 - t0) / 1000000))
  echo "    the first prompt after $ms ms for 10,001 lines"
  [ "$ms" -lt 500 ] || fail "the first prompt after $ms ms"
  keys Escape
  waitfor '^WRAPDONE' || return
  screen | grep -qF "No SQSET line was written; setsq.bat is left as it was." || fail "closing text: $(screen)"
  absent setsq.bat
}

t_escape_at_an_answer_ends_the_run_with_that_area_unchanged() {
  put squish.cfg "$CFG"
  start squish.cfg -a
  answer 4 "" "" || return
  keys x
  waitfor '^TWO c:' || return
  waitfor '^    Number:$' && type 9 && waitfor '^    Keep:$' || return
  keys Escape
  waitfor '^WRAPDONE' || return
  same status $'status 0\n'
  cmp -s before after || fail "terminal settings changed"
  samedos setsq.bat $'SQSET c:\\msg\\one 4 0 0\n'
  samedos squish.zel $'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m4 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\nEchoArea THREE c:\\msg\\three -$ 1:1/4\n'
}

t_answers_are_edited_in_place() {
  put squish.cfg "$CFG"
  start squish.cfg -a
  waitfor '^    Number:$' || return
  # An arrow key inserts nothing; Backspace takes back the 9.
  keys -l 1 && keys Left && keys -l 29 && keys BSpace && keys -l 0 && keys Enter
  waitfor '^    Keep:$' && keys F3 && type 7 && waitfor '^    Days:$' && type "" || return
  waitfor '^Escape to exit' || return
  screen | grep -qx '    Number: 120' || fail "the answer as shown: $(screen | grep Number:)"
  keys Escape
  waitfor '^WRAPDONE' || return
  samedos setsq.bat $'SQSET c:\\msg\\one 120 7 0\n'
  cmp -s before after || fail "terminal settings changed"
}

t_ctrl_c_at_an_answer_stops_the_run_and_leaves_nothing() {
  put squish.cfg "$CFG"
  printf 'SQSET old 4 2 3\r\n' >setsq.bat
  start squish.cfg -a
  answer 4 "" "" || return
  keys x
  waitfor '^    Number:$' || return
  keys -l 5
  keys C-c
  waitfor '^WRAPDONE' || return
  same status $'status 130\n'
  cmp -s before after || fail "terminal settings changed: $(cat before) -> $(cat after)"
  # The answer's line is ended; what the interrupt says stands below it.
  [ "$(screen | grep -A1 -x '    Number: 5')" = $'    Number: 5\nInterrupted: nothing was changed.' ] ||
    fail "the interrupt's message: $(screen | grep -A2 'Number: 5')"
  absent squish.zel
  same setsq.bat $'SQSET old 4 2 3\r\n'
  no_temporaries
}

# A signal while Morvil waits for a key must leave the terminal as it was.
signal_at_the_key_prompt() {
  put squish.cfg "$CFG"
  start squish.cfg
  answer "" "" "" || return
  sleep 0.2
  local raw pid
  raw=$(settings)
  [ "$raw" != "$(cat before)" ] || fail "the key prompt did not put the terminal in raw mode"
  pid=$(pgrep -P "$(tm display -p -t t '#{pane_pid}')" -x morvil)
  [ -n "$pid" ] || { fail "no morvil process"; return; }
  kill -"$1" "$pid"
  waitfor '^WRAPDONE' || return
  cmp -s before after || fail "terminal settings changed after SIG$1: $(cat before) -> $(cat after)"
  # The run is cut short: nothing it did is published.
  absent setsq.bat
  absent squish.zel
  samedos squish.cfg "$CFG"
  no_temporaries
}
t_sigterm_at_the_key_prompt() { signal_at_the_key_prompt TERM; }
t_sighup_at_the_key_prompt() { signal_at_the_key_prompt HUP; }

# With TERM dumb or unset the output holds no control sequences at all.
t_dumb_terminal_gets_plain_text() {
  put squish.cfg "$CFG"
  local term
  for term in dumb ""; do
    rm -f raw.log
    tm kill-server 2>/dev/null
    sleep 0.2
    tm -f /dev/null new-session -d -x 100 -y 40 -s t -c "$PWD" \
      env "TERM=$term" bash "$SCRATCH/wrap.sh" "$MORVIL" squish.cfg all
    [ -n "$term" ] || tm respawn-pane -k -t t env -u TERM bash "$SCRATCH/wrap.sh" "$MORVIL" squish.cfg all
    tm pipe-pane -o -t t 'cat >>raw.log'
    waitfor '^Number:$' || return
    type "4 2 3"
    waitfor '^Write\? \[y/N\]' && keys y || return
    waitfor '^WRAPDONE' || return
    screen | grep -q "LEFT OVER" || fail "TERM='$term': the screen was cleared"
    grep -q $'\033' raw.log && fail "TERM='$term': control sequences written: $(grep -a $'\033' raw.log | cat -A | head -3)"
    grep -q 'Resetting for 4  frigging areas' raw.log || fail "TERM='$term': output not captured"
  done
}

t_an_answer_takes_only_what_can_be_part_of_a_number() {
  put squish.cfg "$CFG"
  start squish.cfg -a
  waitfor '^    Number:$' || return
  # The letters O are refused with the bell; the comma is refused and the
  # digits after it are taken.
  type 5OO00 && waitfor '^    Keep:$' && type 1,0 && waitfor '^    Days:$' && type 30d || return
  waitfor '^Escape to exit' || return
  screen | grep -qx '    Number: 500' || fail "Number as shown: $(screen | grep 'Number:')"
  screen | grep -qx '    Keep:   10' || fail "Keep as shown: $(screen | grep 'Keep:')"
  screen | grep -qx '    Days:   30' || fail "Days as shown: $(screen | grep 'Days:')"
  screen | grep -q 'read as' && fail "a note for an answer typed clean: $(screen | grep 'read as')"
  keys Escape
  waitfor '^WRAPDONE' || return
  same status $'status 0\n'
  samedos setsq.bat $'SQSET c:\\msg\\one 500 10 30\n'
  cmp -s before after || fail "terminal settings changed"
}

t_the_universal_values_are_typed_in_an_answer_field() {
  put squish.cfg "$CFG"
  start squish.cfg all -a
  waitfor '^Number:$' || return
  # The x of 0x10 is refused, so the three values are 5, 1 and 010.
  type "5 1 0x10"
  waitfor '^Write\? \[y/N\]' && keys y || return
  waitfor '^WRAPDONE' || return
  screen | grep -qx 'Number: 5 1 010' || fail "the values as shown: $(screen | grep '^Number:' | cat -A)"
  same status $'status 0\n'
  samedos setsq.bat $'SQSET c:\\msg\\one 5 1 10\nSQSET c:\\msg\\two 5 1 10\nSQSET c:\\msg\\three 5 1 10\n'
  cmp -s before after || fail "terminal settings changed"
}

t_escape_at_the_universal_values_ends_the_run() {
  put squish.cfg "$CFG"
  printf 'SQSET old 4 2 3\r\n' >setsq.bat
  start squish.cfg all -w
  waitfor '^Number:$' || return
  keys -l 5 && keys Escape
  waitfor '^WRAPDONE' || return
  same status $'status 0\n'
  screen | grep -q "Thankyou for Using Morvil" || fail "no closing text"
  screen | grep -q '\^\[' && fail "Escape was echoed"
  cmp -s before after || fail "terminal settings changed: $(cat before) -> $(cat after)"
  samedos squish.cfg "$CFG"
  same setsq.bat $'SQSET old 4 2 3\r\n'
  absent squish.zel
  absent squish.cfg.bak
  no_temporaries
}

t_an_area_of_an_included_file_names_it() {
  put squish.cfg $'EchoArea ONE c:\\msg\\one -$m100 1:1/2\ninclude areas.cfg\n'
  put areas.cfg $'EchoArea TWO c:\\msg\\two -$ 1:1/3\n'
  start squish.cfg -a
  waitfor '^    Number:$' || return
  screen | grep -q '^(in ' && fail "an area of the main file names a file: $(screen | grep '^(in ')"
  answer "" "" "" || return
  keys x
  waitfor '^TWO c:' || return
  waitfor '^    Number:$' || return
  # The name stands right under the area's line, before its limits.
  screen | grep -A1 '^TWO c:' | tail -1 | grep -qx '(in areas.cfg)' ||
    fail "no (in areas.cfg) under the area line: $(screen | grep -A2 '^TWO c:')"
  answer "" "" "" || return
  keys Escape
  waitfor '^WRAPDONE' || return
  same status $'status 0\n'
}

# The tests' base writer, built beside the program.
SQDMAKE=${SQDMAKE:-$(dirname "$MORVIL")/tests/sqdmake}

# bases: FIDO's base holds 1,234 messages, the first 12 unsent local mail;
# TECH's 300.
bases() {
  mkdir msg
  "$SQDMAKE" msg/fido 2000 0 0 1234 unsent=12
  "$SQDMAKE" msg/tech 2000 0 0 300
  put squish.cfg $'EchoArea FIDO msg/fido -$m2000 1:1/1\nEchoArea TECH msg/tech -$m2000 1:1/1\n'
}

t_the_dialogue_says_what_the_answers_remove() {
  bases
  start squish.cfg FIDO
  waitfor '^    Number:$' || return
  screen | grep -qxF '    The base holds 1,234 messages; the next toss removes 0 (0 unsent)' ||
    fail "what the base holds: $(screen)"
  type 500 && waitfor '^    Keep:$' && type "" && waitfor '^    Days:$' && type "" || return
  waitfor '^WRAPDONE' || return
  screen | grep -qxF '    The next toss removes 735 of 1,234 messages (12 unsent)' || fail "what goes: $(screen)"
  same status $'status 0\n'
  samedos setsq.bat $'SQSET msg/fido 500 0 0\n'
  cmp -s before after || fail "terminal settings changed"
}

t_all_asks_before_it_writes() {
  local key
  for key in y n; do
    rm -rf msg setsq.bat squish.cfg.bak status
    tm kill-server 2>/dev/null
    sleep 0.2
    bases
    start squish.cfg all -w
    waitfor '^Number:$' || return
    type "500 0 0"
    waitfor '^Write\? \[y/N\]' || return
    screen | grep -qxF '    2 areas get Number 500, Keep 0, Days 0; in 1 base' || fail "the summary: $(screen)"
    screen | grep -qxF '    the next toss removes 735 messages (12 unsent), the next pack 734 (12 unsent)' ||
      fail "the summary: $(screen)"
    keys $key
    waitfor '^WRAPDONE' || return
    same status $'status 0\n'
    cmp -s before after || fail "$key: terminal settings changed"
    if [ $key = y ]; then
      samedos setsq.bat $'SQSET msg/fido 500 0 0\nSQSET msg/tech 500 0 0\n'
      [ -e squish.cfg.bak ] || fail "y: squish.cfg was not replaced"
      screen | grep -q 'Resetting for 3  frigging areas' || fail "y: no Resetting line: $(screen)"
    else
      absent setsq.bat
      absent squish.cfg.bak
      samedos squish.cfg $'EchoArea FIDO msg/fido -$m2000 1:1/1\nEchoArea TECH msg/tech -$m2000 1:1/1\n'
      screen | grep -q "Thankyou for Using Morvil" || fail "n: no closing text"
    fi
  done
}

runall
