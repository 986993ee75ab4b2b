#!/usr/bin/env bash
# A study whose folder is on a FUSE file system (bindfs), which refuses what
# many network and FUSE file systems refuse: renameat2 with flags, such as
# RENAME_EXCHANGE. The same sequence of runs is made there and on a local
# disk: a study, the same with --tables, --force --records 1-2, then --plots
# (when calver_plot is built). Every run must end with status 0 and leave the
# folder the local one leaves, byte for byte but study.nc's history attribute
# (the time and command of the run that wrote it).
#
#   bash tests/study/bindfs_test.sh BUILD_DIR
#
# BUILD_DIR holds study/calver_study and examples/make_example_runs (and
# plot/calver_plot for the --plots step). Needs bindfs and /dev/fuse
# (Debian: bindfs, fuse3), and the right to mount (root in CI); without them
# it says "skipped: ..." and exits 0.
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build="$(cd -- "$1" && pwd)"
study_exe="$build/study/calver_study"
generator="$build/examples/make_example_runs"
plot_exe="$build/plot/calver_plot"
for program in "$study_exe" "$generator"; do
  if [[ ! -x "$program" ]]; then
    echo "bindfs_test.sh: $program is not built" >&2
    exit 2
  fi
done

skip() {
  echo "bindfs_test.sh: skipped: $*"
  exit 0
}
[[ -c /dev/fuse ]] || skip "no /dev/fuse here"
command -v bindfs > /dev/null || skip "bindfs is not installed (Debian: bindfs)"

work="$(mktemp -d "${TMPDIR:-/tmp}/calver-bindfs-test.XXXXXX")"
mounted=""

unmount() {
  [[ -n "$mounted" ]] || return 0
  # A run that has just ended may still hold the mount busy for a moment.
  local try
  for try in 1 2 3 4 5; do
    ((try == 1)) || sleep 0.2
    if fusermount3 -u -- "$mounted" 2> /dev/null || umount -- "$mounted" 2> /dev/null; then
      mounted=""
      return 0
    fi
  done
  umount -l -- "$mounted" 2> /dev/null || true
  mounted=""
}

cleanup() {
  local status=$?
  unmount
  # Never remove the files under a mount that is still there.
  if ! mountpoint -q -- "$work/mnt" 2> /dev/null; then
    rm -rf -- "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "bindfs_test.sh: FAILED: $*" >&2
  exit 1
}

say() {
  echo "== bindfs test: $*"
}

mkdir -p -- "$work/backing" "$work/mnt" "$work/local"
# bindfs takes no "--" (it hands it to FUSE as an option).
if ! bindfs "$work/backing" "$work/mnt" 2> "$work/mount.err"; then
  skip "bindfs cannot mount here: $(cat -- "$work/mount.err")"
fi
mounted="$work/mnt"
mountpoint -q -- "$work/mnt" || skip "bindfs returned but $work/mnt is not a mount point"

data="$work/data"
"$generator" "$data" --files 2 --records 4 --models 1 --list runs.txt > /dev/null

# The same folder, but study.nc as ncdump shows it without the history
# attribute; and no temporary left behind by a run that ended with 0.
expect_same_study() {
  local got="$1" want="$2" step="$3" name
  if ! diff -r --exclude=study.nc -- "$want" "$got" > "$work/diff.txt"; then
    head -n 40 -- "$work/diff.txt" >&2
    fail "after '$step' the folder on bindfs differs from the local one"
  fi
  name="$(find "$got" -name '.tmp.*' -print -quit)"
  [[ -z "$name" ]] || fail "after '$step' a temporary is left: $name"
  if [[ -f "$want/study.nc" || -f "$got/study.nc" ]]; then
    [[ -f "$got/study.nc" && -f "$want/study.nc" ]] ||
      fail "after '$step' study.nc is in one folder only"
    ncdump "$got/study.nc" | sed 1d | grep -v ':history = ' > "$work/got.cdl"
    ncdump "$want/study.nc" | sed 1d | grep -v ':history = ' > "$work/want.cdl"
    if ! diff -u -- "$work/want.cdl" "$work/got.cdl" > "$work/diff.txt"; then
      head -n 40 -- "$work/diff.txt" >&2
      fail "after '$step' study.nc on bindfs differs from the local one"
    fi
  fi
}

# One step on both disks: each must end with 0.
step() {
  local where status label="calver_study${*:+ $*}"
  for where in local mnt; do
    status=0
    (cd -- "$data" && "$study_exe" runs.txt -o "$work/$where/study" --quiet "$@") \
      2> "$work/$where.err" || status=$?
    if ((status != 0)); then
      cat -- "$work/$where.err" >&2
      fail "'$label' on the $where folder ended with status $status"
    fi
  done
  expect_same_study "$work/mnt/study" "$work/local/study" "$label"
  say "'$label': status 0 on both, the same folders"
}

step
step --tables
step --force --records 1-2
if [[ -x "$plot_exe" ]]; then
  step --plots
else
  say "calver_plot is not built: the --plots step is left out"
fi
echo "bindfs_test.sh: PASS: the study on bindfs ended as on a local disk at every step"
