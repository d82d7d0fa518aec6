# morvil.exe in a console: wine in tmux gives the program a real console,
# send-keys types into it and capture-pane reads it. The dialogue appears,
# an arrow key at the key prompt goes on, Escape ends the run.
source "$(dirname "$0")/lib.sh"

type() { tm send-keys -t t -l "$1"; tm send-keys -t t Enter; }

t_the_dialogue_in_a_console() {
  put squish.cfg $'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\nEchoArea TWO c:\\msg\\two -$ 1:1/3\nEchoArea THREE c:\\msg\\three -$ 1:1/4\n'
  tm -f /dev/null new-session -d -x 100 -y 40 -s t -c "$PWD" \
    "bash -c '\"$MORVIL\" squish.cfg -a; echo status \$? >status; echo WRAPDONE; sleep 600'"
  waitfor 'Number:' || return
  screen | grep -q 'ONE c:.msg.one -\$m100 1:1/2' || fail "the area line is not shown"
  type 12 && waitfor 'Keep:' && type "" && waitfor 'Days:' && type 5 && waitfor 'Escape to exit' || return
  tm send-keys -t t Up  # an arrow key is one key, and not Escape
  waitfor 'TWO c:.msg.two' || return
  waitfor 'Number:.*' || return
  type 7 && sleep 0.3 && type "" && sleep 0.3 && type "" || return
  sleep 0.5
  tm send-keys -t t Escape
  waitfor 'WRAPDONE' || return
  same status $'status 0\n'
  samedos setsq.bat $'SQSET c:\\msg\\one 12 0 5\nSQSET c:\\msg\\two 7 0 0\n'
  samedos squish.zel $'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m12 -$d5 1:1/2\nEchoArea TWO c:\\msg\\two -$ -$m7 1:1/3\nEchoArea THREE c:\\msg\\three -$ 1:1/4\n'
}

t_ctrl_c_at_an_answer_leaves_nothing_behind() {
  put squish.cfg $'EchoArea ONE c:\\msg\\one -$m100 1:1/2\n'
  printf 'SQSET old 4 2 3\r\n' >setsq.bat
  tm -f /dev/null new-session -d -x 100 -y 40 -s t -c "$PWD" \
    "bash -c '\"$MORVIL\" squish.cfg -a; echo status \$? >status; echo WRAPDONE; sleep 600'"
  waitfor 'Number:' || return
  tm send-keys -t t -l 5
  tm send-keys -t t C-c
  waitfor 'WRAPDONE' || return
  grep -q '^status 0$' status && fail "Ctrl-C ended the run as a success"
  # The answer's line is ended; what the interrupt says stands below it.
  [ "$(screen | grep -A1 'Number: 5$' | tail -1)" = "Interrupted: nothing was changed." ] ||
    fail "the interrupt's message: $(screen)"
  absent squish.zel
  same setsq.bat $'SQSET old 4 2 3\r\n'
  no_temporaries
}

# The count pauses 1 ms a line for the spinner, 250 ms at most, each pause
# 1 ms and not a clock tick: a real configuration's 1,450 lines keep the
# operator waiting less than a second, wine's own start included (the
# better of two runs, the machine being shared).
t_the_first_prompt_comes_soon_after_the_count() {
  put squish.cfg "$(bigcfg 1449)"
  local t0 t1 i try ms best=999999
  for try in 1 2; do
    rm -f status
    t0=$(date +%s%N)
    tm -f /dev/null new-session -d -x 100 -y 40 -s t -c "$PWD" \
      "bash -c '\"$MORVIL\" squish.cfg; echo status \$? >status; echo WRAPDONE; sleep 600'"
    for i in $(seq 2000); do
      screen | grep -q 'Number:' && break
      sleep 0.01
    done
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    [ "$ms" -lt "$best" ] && best=$ms
    screen | grep -q '^Area 1 of 1449' || fail "no bearing on the first screen: $(screen)"
    tm send-keys -t t Escape
    waitfor 'WRAPDONE' || return
    same status $'status 0\n'
    tm kill-server
  done
  [ "$best" -lt 1000 ] || fail "the first prompt after $best ms"
}

t_escape_at_the_universal_values_ends_the_run() {
  local cfg=$'Address 1:1/1\nEchoArea ONE c:\\msg\\one -$m100 1:1/2\n'
  put squish.cfg "$cfg"
  printf 'SQSET old 4 2 3\r\n' >setsq.bat
  tm -f /dev/null new-session -d -x 100 -y 40 -s t -c "$PWD" \
    "bash -c '\"$MORVIL\" squish.cfg all -w; echo status \$? >status; echo WRAPDONE; sleep 600'"
  waitfor 'Number:' || return
  # A letter is refused; Escape ends the run, not only the line.
  tm send-keys -t t -l 5x
  sleep 0.3
  tm send-keys -t t Escape
  waitfor 'WRAPDONE' || return
  same status $'status 0\n'
  screen | grep -q 'Thankyou for Using Morvil' || fail "no closing text: $(screen)"
  screen | grep -q '^Number: 5$' || fail "the value as shown: $(screen | grep Number:)"
  samedos squish.cfg "$cfg"
  same setsq.bat $'SQSET old 4 2 3\r\n'
  absent squish.zel
  absent squish.cfg.bak
  no_temporaries
}

t_an_answer_takes_only_what_can_be_part_of_a_number() {
  put squish.cfg $'EchoArea ONE c:\\msg\\one -$m100 1:1/2\n'
  tm -f /dev/null new-session -d -x 100 -y 40 -s t -c "$PWD" \
    "bash -c '\"$MORVIL\" squish.cfg -a; echo status \$? >status; echo WRAPDONE; sleep 600'"
  waitfor 'Number:' || return
  type 5OO00 && waitfor 'Keep:' && type 1,0 && waitfor 'Days:' && type "" && waitfor 'Escape to exit' || return
  tm send-keys -t t Escape
  waitfor 'WRAPDONE' || return
  same status $'status 0\n'
  samedos setsq.bat $'SQSET c:\\msg\\one 500 10 0\n'
}

runall
