# The rewritten area lines keep their layout: on a configuration of
# aligned columns, TABs and an included file, only the limit words change,
# a line whose limits stay is not touched, --diff applies with patch, and
# --canonical writes the fixed layout.
source "$(dirname "$0")/lib.sh"

MAIN=$'; aligned\nAddress      1:234/5\n'
MAIN+=$'EchoArea FIDONEWS       c:\\msg\\fidonews   -$m200 -$d60      1:234/1\n'
MAIN+=$'echoarea NET234\tc:\\msg\\net234\t-$m500 -$s50\t1:234/1 1:234/7   ; net\n'
MAIN+=$'Include areas.cfg\n'
MAIN+=$'ECHOAREA CHESS          c:\\msg\\chess      -$ -$s20          1:234/1\n'
# The included file has LF line ends.
AREAS=$'EchoArea LOCAL.CHAT     c:\\msg\\chat       /$M100            1:234/5.1\n'
AREAS+=$'EchoArea TECH           c:\\msg\\tech       -$m1000 -$s100 -$d90  1:234/1\n'

fixture() {
  put squish.cfg "$MAIN"
  printf '%s' "$AREAS" >areas.cfg
  mkdir -p old
  cp squish.cfg areas.cfg old/
}

# column FILE TAG: where the first address of TAG's line begins.
column() { grep -a " $2 " "$1" | awk '{ print index($0, " 1:234/") }'; }

t_one_area_changed_shows_as_its_digits_alone() {
  fixture
  # Enter everywhere but at LOCAL.CHAT, in the included file: Number 150.
  printf '\n\n\nx\n\n\nx150\n\n\nx\n\n\nx\n\n\nx' >input
  # --diff shows one hunk of one line.
  run squish.cfg --diff
  status_is 0
  [ "$(grep -c '^@@' out)" = 1 ] && [ "$(grep -c '^-EchoArea' out)" = 1 ] && [ "$(grep -c '^+EchoArea' out)" = 1 ] ||
    fail "--diff shows more than one changed line: $(cat out)"
  run squish.cfg -w
  status_is 0
  cmp -s squish.cfg old/squish.cfg || fail "squish.cfg changed"
  absent squish.cfg.bak
  diff old/areas.cfg areas.cfg >changes && fail "areas.cfg did not change"
  same changes $'1c1\n< EchoArea LOCAL.CHAT     c:\\msg\\chat       /$M100            1:234/5.1\n---\n'$'> EchoArea LOCAL.CHAT     c:\\msg\\chat       /$M150            1:234/5.1\n'
  # Without their digits the two lines are the same.
  [ "$(sed -n 2p changes | tr -d 0-9 | cut -c3-)" = "$(sed -n 4p changes | tr -d 0-9 | cut -c3-)" ] ||
    fail "more than the digits changed: $(cat changes)"
  same setsq.bat $'SQSET c:\\msg\\fidonews 200 0 60\r\nSQSET c:\\msg\\net234 500 50 0\r\nSQSET c:\\msg\\chat 150 0 0\r\nSQSET c:\\msg\\tech 1000 100 90\r\nSQSET c:\\msg\\chess 0 20 0\r\n'
}

t_all_keeps_the_columns_where_the_gaps_allow() {
  fixture
  printf '300 0 45\n' >input
  run squish.cfg all -w
  status_is 0
  samedos squish.cfg $'; aligned\nAddress      1:234/5\n'$'EchoArea FIDONEWS       c:\\msg\\fidonews   -$m300 -$d45      1:234/1\n'$'echoarea NET234\tc:\\msg\\net234\t-$m300 -$d45\t1:234/1 1:234/7   ; net\n'$'Include areas.cfg\n'$'ECHOAREA CHESS          c:\\msg\\chess      -$ -$m300 -$d45   1:234/1\n'
  same areas.cfg $'EchoArea LOCAL.CHAT     c:\\msg\\chat       /$M300 -$d45      1:234/5.1\n'$'EchoArea TECH           c:\\msg\\tech       -$m300 -$d45  1:234/1\n'
  local tag file
  for tag in squish.cfg:FIDONEWS squish.cfg:CHESS areas.cfg:LOCAL.CHAT; do
    file=${tag%%:*} tag=${tag#*:}
    [ "$(column "$file" "$tag")" = "$(column "old/$file" "$tag")" ] || fail "$tag: the addresses moved"
  done
}

t_the_diff_applies_with_patch() {
  fixture
  mkdir viaw
  cp squish.cfg areas.cfg viaw/
  printf '300 0 45\n' >input
  run squish.cfg all --diff
  status_is 0
  cmp -s squish.cfg old/squish.cfg || fail "squish.cfg changed"
  grep -qxF -- $'+EchoArea FIDONEWS       c:\\msg\\fidonews   -$m300 -$d45      1:234/1\r' out ||
    fail "the diff lacks the new FIDONEWS line: $(cat out)"
  patch -p0 --binary --quiet <out || fail "patch failed"
  (cd viaw && "$MORVIL" squish.cfg all -w <../input >/dev/null 2>&1) || fail "the -w run failed"
  cmp -s squish.cfg viaw/squish.cfg || fail "patched squish.cfg differs from what -w wrote"
  cmp -s areas.cfg viaw/areas.cfg || fail "patched areas.cfg differs from what -w wrote"
}

t_canonical_writes_the_fixed_layout() {
  fixture
  printf '300 0 45\n' >input
  run squish.cfg all -w --canonical
  status_is 0
  samedos squish.cfg $'; aligned\nAddress      1:234/5\n'$'Echoarea FIDONEWS c:\\msg\\fidonews  -$m300  -$d45      1:234/1\n'$'Echoarea NET234 c:\\msg\\net234  -$m300  -$d45 1:234/1 1:234/7   ; net\n'$'Include areas.cfg\n'$'Echoarea CHESS c:\\msg\\chess  -$ -$m300  -$d45          1:234/1\n'
  same areas.cfg $'Echoarea LOCAL.CHAT c:\\msg\\chat  -$m300  -$d45            1:234/5.1\n'$'Echoarea TECH c:\\msg\\tech  -$m300  -$d45  1:234/1\n'
  # Enter everywhere: the fixed layout is written, but no limit changed,
  # so -w leaves the files, and -a keeps the copies.
  fixture
  printf '\n\n\nx\n\n\nx\n\n\nx\n\n\nx\n\n\nx' >input
  run squish.cfg -a --canonical
  status_is 0
  cmp -s squish.cfg old/squish.cfg || fail "squish.cfg changed"
  grep -qxF -- $'Echoarea FIDONEWS c:\\msg\\fidonews  -$m200  -$d60      1:234/1\r' squish.zel ||
    fail "squish.zel lacks the fixed layout: $(cat squish.zel)"
}

runall
