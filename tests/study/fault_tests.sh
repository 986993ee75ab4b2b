#!/usr/bin/env bash
# The study against disks that fail or refuse: every call that changes the
# study folder failed in turn, with ENOSPC and EIO (fault_matrix.py, through
# the fault-injection library of tests/faults), and a study folder on a FUSE
# file system that refuses renameat2's flags (bindfs_test.sh).
#
#   bash tests/study/fault_tests.sh BUILD_DIR
#
# BUILD_DIR is an optimised build (build/default): a preloaded library cannot
# go with a sanitizer's runtime, and sanitizer builds do not make it. Both
# parts run even when the first fails, so that one run shows every fault;
# the status is the worse of theirs (2: a part could not run at all).
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
here="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)"
build="$1"

status=0
part() {
  local part_status=0
  "$@" || part_status=$?
  if ((part_status > status)); then
    status=$part_status
  fi
}
# Debian's python3, as the other Python tests use: the matrix needs only its
# standard library, and ncdump (netcdf-bin) for study.nc.
part /usr/bin/python3 "$here/fault_matrix.py" "$build"
part bash "$here/bindfs_test.sh" "$build"
exit "$status"
