#!/usr/bin/env bash
# Builds and passes all tests, from any current directory; CI runs exactly this.
# Installs the Debian packages it needs and lacks (scripts/ensure_packages.sh),
# then runs in turn:
#   - the format check of every tracked C++ file (scripts/check_format.sh),
#   - the optimised build and its tests (workflow preset default),
#   - a study split into a Slurm job array on a one-node cluster of this
#     machine, against one plain run (tests/study/slurm_test.sh),
#   - every call that changes a study folder failed in turn, and a study
#     folder on a FUSE mount (tests/study/fault_tests.sh),
#   - the tests of concurrent use under ThreadSanitizer (workflow preset tsan),
#   - a build under AddressSanitizer and UndefinedBehaviorSanitizer and all tests
#     (workflow preset sanitize),
#   - the release build of the example preset, an install of it into a
#     temporary prefix and a consumer project built against it
#     (tests/install/run_install_test.sh).
# Every build has CALVER_WARNINGS and CALVER_WERROR on: a warning fails the run.
set -euo pipefail

# Debian packages: compilers and build tools, the test and benchmark libraries,
# clang-format for the format check, git to list the files it checks, CLI11 for
# the command lines of calver_study and calver_plot, PLplot and its cairo
# driver for calver_plot (found with pkg-config; zlib lets its tests read the
# pixels of a PNG), Debian's python3 with pandas for the snippet of
# docs/outputs.md and the study's CSV files, GNU parallel for the test of a
# study split in parts, netCDF-C for the study's study.nc with ncdump and
# Python's netCDF4, xarray and matplotlib to read and map it as its users do.
# Slurm's controller, node daemon and clients (slurm-wlm) with munge for its
# authentication, for the one-node cluster that runs examples/study_slurm.sh.
# xxHash for the hashes the study keeps of each run file, nlohmann/json for its
# study.json; bindfs (FUSE) for a study folder on a file system that refuses
# renameat2's flags. R with its ncdf4 package for the R snippets of the docs.
packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev clang-format python3 git
          libcli11-dev libplplot-dev plplot-driver-cairo pkg-config zlib1g-dev python3-pandas
          parallel libnetcdf-dev netcdf-bin python3-netcdf4 python3-xarray python3-matplotlib
          slurm-wlm munge libxxhash-dev nlohmann-json3-dev bindfs r-base-core r-cran-ncdf4)

root="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
cd -- "$root"
bash scripts/ensure_packages.sh "${packages[@]}"

started=$SECONDS
stage() {
  local name="$1" stage_start=$SECONDS
  shift
  echo "== test.sh: $name"
  "$@"
  echo "== test.sh: $name passed in $((SECONDS - stage_start)) s"
}

stage "format check" bash scripts/check_format.sh
stage "default build and tests" cmake --workflow --preset default
# The Slurm recipe of docs/clusters.md on a real scheduler: the array, a cancelled task,
# its resubmission and the collects, with the default build's programs.
stage "one-node Slurm cluster" bash tests/study/slurm_test.sh build/default
stage "fault injection and FUSE" bash tests/study/fault_tests.sh build/default
# The tests of concurrent use (runs side by side in one process, studies on
# several workers) under ThreadSanitizer; the preset builds only what they run.
stage "ThreadSanitizer build and concurrency tests" cmake --workflow --preset tsan
stage "sanitizer build and tests" cmake --workflow --preset sanitize
# The install is made from the example preset's release tree (build/example),
# configured here with the strict warnings: the same build that
# examples/run_example.sh makes, so that the README's example command after this
# one (as in CI) finds its programs built instead of compiling the project once
# more. The example preset leaves the warnings as the cache has them, so they
# stay on there.
release_install() {
  cmake --preset example -DCALVER_WARNINGS=ON -DCALVER_WERROR=ON -DCALVER_INSTALL=ON
  bash tests/install/run_install_test.sh --build-dir build/example
}
stage "release build, install and consumer" release_install

echo "test.sh: all stages passed in $((SECONDS - started)) s"
