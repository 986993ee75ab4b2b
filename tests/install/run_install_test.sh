#!/usr/bin/env bash
# Installs the project into a temporary prefix and builds a separate consumer
# project against it (tests/install/consumer), as a user of
# find_package(calver_summary) would. Checks the consumer programs' whole
# output, that the package exports exactly calver::textio and calver::numeric,
# that no internal header (a detail/ folder) is installed and that the program
# is installed. Extra arguments go to the configuration of the project, e.g.
#
#   bash tests/install/run_install_test.sh -DCALVER_WARNINGS=ON -DCALVER_WERROR=ON
#
# or, to install from a build tree configured already (with CALVER_INSTALL on)
# instead of building the project once more in a temporary one, its folder:
#
#   bash tests/install/run_install_test.sh --build-dir build/example
#
# The tree is brought up to date (cmake --build) before it is installed.
set -euo pipefail

root="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)"
build=""
if [[ "${1:-}" == --build-dir ]]; then
  if (($# != 2)); then
    echo "usage: $0 [--build-dir BUILD_DIR | CMAKE_ARGUMENTS...]" >&2
    exit 2
  fi
  if [[ ! -f "$2/CMakeCache.txt" ]]; then
    echo "run_install_test.sh: $2 is not a configured build tree" >&2
    exit 2
  fi
  build="$(cd -- "$2" && pwd)"
  shift 2
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/calver-install-test.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT

prefix="$work/prefix"
consumer_build="$work/consumer"
failures=0

fail() {
  echo "run_install_test.sh: FAILED: $*" >&2
  failures=$((failures + 1))
}

if [[ -n "$build" ]]; then
  # Without install rules the package would be missing, and every check below
  # would fail for that one reason.
  if ! grep -Eqix 'CALVER_INSTALL:[a-z]+=(on|true|yes|y|1)' "$build/CMakeCache.txt"; then
    echo "run_install_test.sh: $build is configured without CALVER_INSTALL" >&2
    exit 2
  fi
  echo "== install test: project build in $build (up to date)"
else
  build="$work/build"
  echo "== install test: project build in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCALVER_BUILD_TESTS=OFF -DCALVER_BUILD_BENCHMARKS=OFF -DCALVER_BUILD_EXAMPLES=OFF \
    -DCALVER_BUILD_FUZZERS=OFF -DCALVER_INSTALL=ON "$@"
fi
cmake --build "$build"
cmake --install "$build" --prefix "$prefix"

echo "== install test: consumer against $prefix"
cmake -S "$root/tests/install/consumer" -B "$consumer_build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$consumer_build"

# The package must be the one just installed, not one found elsewhere.
found_dir="$(sed -n 's/^calver_summary_DIR:PATH=//p' "$consumer_build/CMakeCache.txt")"
case "$found_dir" in
  "$prefix"/*) ;;
  *) fail "the consumer found the package in '$found_dir', not under $prefix" ;;
esac

check_output() {
  local program="$1" expected="$2" actual
  if ! actual="$("$consumer_build/$program")"; then
    fail "$program exited with a failure"
    return
  fi
  if [[ "$actual" != "$expected" ]]; then
    fail "$program printed"
    printf '%s\n' "$actual" >&2
    echo "instead of" >&2
    printf '%s\n' "$expected" >&2
  fi
}
check_output numeric_consumer "-1.25 0.5 2 2 3.5"
check_output textio_consumer "$(printf '%s\n' '[    42]' '[-1234]' '[****]')"

# Exactly the two libraries are exported: not the program, not the build flags.
targets_file="$(find "$prefix" -name calver_summaryTargets.cmake -print -quit)"
if [[ -z "$targets_file" ]]; then
  fail "no calver_summaryTargets.cmake installed"
else
  exported="$(grep -oE 'add_(library|executable)\(calver::[A-Za-z0-9_]*' "$targets_file" |
    sed 's/^.*(//' | sort | paste -sd ' ' -)"
  if [[ "$exported" != "calver::numeric calver::textio" ]]; then
    fail "the package exports '$exported' instead of 'calver::numeric calver::textio'"
  fi
  if grep -rl 'build_flags' "$(dirname "$targets_file")" >/dev/null; then
    fail "the installed package files mention the build flags target"
  fi
fi

# Internal headers stay in the source tree.
detail_dirs="$(find "$prefix" -name detail)"
if [[ -n "$detail_dirs" ]]; then
  fail "internal headers installed: $detail_dirs"
fi
if grep -rlE '#[[:space:]]*include[[:space:]]*"[^"]*detail/' "$prefix/include" >/dev/null 2>&1; then
  fail "installed headers include a detail/ header: $(grep -rlE '#[[:space:]]*include[[:space:]]*"[^"]*detail/' "$prefix/include" | tr '\n' ' ')"
fi
for header in textio/fields.hpp numeric/sorting.hpp; do
  [[ -f "$prefix/include/calver/$header" ]] || fail "include/calver/$header not installed"
done

# The program is installed to run, from bin/.
[[ -x "$prefix/bin/calver_summary" ]] || fail "bin/calver_summary not installed"

if ((failures)); then
  echo "install test: $failures check(s) failed" >&2
  exit 1
fi
echo "install test: passed"
