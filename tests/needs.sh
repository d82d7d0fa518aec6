# Sourced by examples/try and tests/run: names the Debian package of each
# tool this machine lacks.
# needs WHO TOOL:PACKAGE...: returns 0 when every TOOL is on the PATH;
# otherwise names each missing one and its package, then the apt-get line
# that installs them, on standard error, and returns 1.
needs() {
  local who=$1 entry
  local -a missing=()
  shift
  for entry; do command -v "${entry%%:*}" >/dev/null || missing+=("$entry"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  for entry in "${missing[@]}"; do echo "$who: ${entry%%:*} not found (Debian package ${entry#*:})" >&2; done
  echo "$who: install them with: apt-get install $(printf '%s\n' "${missing[@]#*:}" | sort -u | paste -sd ' ')" >&2
  return 1
}
# buildtools: the tools a build needs (make unless another generator is chosen).
buildtools() {
  echo cmake:cmake "${CXX:-c++}":g++
  [ -n "${CMAKE_GENERATOR:-}" ] || echo make:make
}
