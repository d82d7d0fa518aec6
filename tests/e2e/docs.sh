# The operator's guide and the man page agree with the program: every
# example in them is run on the bundled example configuration, and each
# line that follows an example ("file | line", "output | line", "exit
# status N") must hold. Also installs the program and checks the tree.
source "$(dirname "$0")/lib.sh"
SOURCE=$(realpath "$(dirname "$0")/../..")
BUILD=$(dirname "$MORVIL")
mkdir -p "$SCRATCH/bin"
ln -s "$MORVIL" "$SCRATCH/bin/morvil"

# examples TEXTFILE: runs every example found in the text.
examples() {
  local text=$1 found=0 cmd="" line rx_cmd='^ +\$ (.*)$' rx_file='^ +([^ ]+) +\| (.*)$' rx_exit='^ +exit status ([0-9]+)$'
  local -a checks=()
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ $line =~ $rx_cmd ]]; then
      [ -n "$cmd" ] && example "$cmd" "${checks[@]}"
      cmd=${BASH_REMATCH[1]}
      checks=()
      found=$((found + 1))
    elif [ -n "$cmd" ] && [[ $line =~ $rx_file ]]; then
      checks+=("${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
    elif [ -n "$cmd" ] && [[ $line =~ $rx_exit ]]; then
      checks+=(exit "${BASH_REMATCH[1]}")
    elif [ -n "$cmd" ]; then
      example "$cmd" "${checks[@]}"
      cmd=""
    fi
  done <"$text"
  [ -n "$cmd" ] && example "$cmd" "${checks[@]}"
  [ "$found" -gt 0 ] || fail "no example found in $text"
}

# example COMMAND [NAME TEXT]...: runs COMMAND in a fresh copy of the
# example configuration and its policy file and checks each NAME (a file, output, or exit).
example() {
  local cmd=$1 want=0 name text
  shift
  local dir
  dir=$(mktemp -d "$PWD/example.XXXXXX")
  cp "$SOURCE/examples/squish.cfg" "$SOURCE/examples/limits.pol" "$dir/"
  (cd "$dir" && PATH="$SCRATCH/bin:$PATH" bash -c "$cmd" >output 2>err)
  local status=$?
  while [ $# -ge 2 ]; do
    name=$1 text=$2
    shift 2
    if [ "$name" = exit ]; then
      want=$text
    elif ! tr -d '\r' <"$dir/$name" 2>/dev/null | grep -Fxq -- "$text"; then
      fail "after '$cmd', $name lacks the line: $text"
    fi
  done
  [ "$status" = "$want" ] || fail "'$cmd' ended with status $status, not $want"
}

t_guide_examples_run_as_written() {
  examples "$SOURCE/doc/morvil.txt"
}

t_man_page_examples_run_as_written() {
  LC_ALL=C MANWIDTH=200 man -l "$SOURCE/doc/morvil.1" >page.txt 2>/dev/null
  examples page.txt
}

t_installed_tree() {
  cmake --install "$BUILD" --prefix "$PWD/prefix" >install.log || { fail "install: $(cat install.log)"; return; }
  local f
  for f in bin/morvil share/man/man1/morvil.1.gz share/doc/morvil/morvil.txt share/doc/morvil/squish.cfg share/doc/morvil/copyright; do
    [ -f "prefix/$f" ] || fail "prefix/$f not installed"
  done
  "prefix/bin/morvil" --version >out || fail "installed morvil --version failed"
  same out $'MORVIL 1.0 by the Morvil project\n'
  cp prefix/share/doc/morvil/squish.cfg .
  printf '4 2 3' | "prefix/bin/morvil" squish.cfg all >out || fail "installed morvil did not run"
  grep -q "Thankyou for Using Morvil" out || fail "installed morvil gave no closing text"
  MANWIDTH=80 man --warnings -l prefix/share/man/man1/morvil.1.gz >man.txt 2>man.err
  [ ! -s man.err ] || fail "man warns: $(cat man.err)"
  grep -qE "morvil +- +show +and +set" man.txt || fail "the man page did not render"
  gzip -dc prefix/share/man/man1/morvil.1.gz | groff -ww -man -z 2>groff.err
  [ ! -s groff.err ] || fail "groff warns: $(cat groff.err)"
}

runall
