#!/usr/bin/env bash
# Builds and passes all tests, from any current directory; CI runs exactly this.
# Installs the Debian packages it needs and lacks (scripts/ensure_packages.sh),
# then runs these stages (the two sanitizer stages beside the others, see below):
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
current_stage=""
stage() {
  local name="$1" stage_start=$SECONDS
  shift
  echo "== test.sh: $name"
  current_stage="$name"
  "$@"
  current_stage=""
  echo "== test.sh: $name passed in $((SECONDS - stage_start)) s"
}

# On the way out with STATUS: which stage failed, said last, after any log
# shown on the way.
say_failed_stage() {
  local status="$1"
  if ((status != 0)) && [[ -n "$current_stage" ]]; then
    echo "== test.sh: FAILED: $current_stage (exit status $status)" >&2
  fi
}

# Stages run beside the others: one at a time in the background, each into a
# log of its own under build/logs/, shown whole once it has ended (and, should
# a stage in the foreground fail first, as far as it got). A build alone keeps
# two cores busy only between its configure, its links and its test discovery,
# and the tests leave cores idle while they wait for a disk, a child or a
# scheduler; a second stream of work fills those gaps.
logs="$root/build/logs"
beside_pid=""
beside_name=""
beside_log=""
beside_started=0

show_beside_log() {
  echo "== test.sh: ---- log of $beside_name (${beside_log#"$root/"})"
  cat -- "$beside_log"
  echo "== test.sh: ---- end of the log of $beside_name"
}

# The background stages stop, and show how far they got, when this script
# ends before their end.
stop_beside() {
  [[ -n "$beside_pid" ]] || return 0
  echo "== test.sh: stopping $beside_name, which had not ended"
  # Its own process group (set -m below): the builds and tests under it too.
  kill -TERM -- "-$beside_pid" 2>/dev/null || true
  wait "$beside_pid" 2>/dev/null || true
  show_beside_log
  beside_pid=""
}
trap 'exit_status=$?; stop_beside; say_failed_stage "$exit_status"' EXIT
# A run stopped from outside (a CI time limit, ^C) goes through the same way out.
trap 'exit 130' INT
trap 'exit 143' TERM

# start_beside NAME LOG_NAME COMMAND...: COMMAND (a function that calls stage
# for each of its stages) in the background.
start_beside() {
  beside_name="$1"
  beside_log="$logs/$2.log"
  shift 2
  mkdir -p -- "$logs"
  echo "== test.sh: $beside_name: started beside the stages below, into ${beside_log#"$root/"}"
  beside_started=$SECONDS
  set -m
  (
    trap 'say_failed_stage $?' EXIT
    "$@"
  ) >"$beside_log" 2>&1 </dev/null &
  beside_pid=$!
  set +m
}

# Waits for the background stages, shows their log and fails if they did.
finish_beside() {
  local status=0
  echo "== test.sh: waiting for $beside_name"
  wait "$beside_pid" || status=$?
  beside_pid=""
  show_beside_log
  if ((status != 0)); then
    echo "== test.sh: FAILED: $beside_name (exit status $status, after" \
      "$((SECONDS - beside_started)) s); its log is above and in ${beside_log#"$root/"}" >&2
    exit "$status"
  fi
  echo "== test.sh: $beside_name passed in $((SECONDS - beside_started)) s"
}

# The sanitizer builds and their tests need nothing from the other stages.
sanitizer_stages() {
  # The tests of concurrent use (runs side by side in one process, studies on
  # several workers) under ThreadSanitizer; the preset builds only what they run.
  stage "ThreadSanitizer build and concurrency tests" cmake --workflow --preset tsan
  stage "sanitizer build and tests" cmake --workflow --preset sanitize
}

stage "format check" bash scripts/check_format.sh
start_beside "the sanitizer stages" sanitizers sanitizer_stages
stage "default build and tests" cmake --workflow --preset default
# The Slurm recipe of docs/clusters.md on a real scheduler: the array, a cancelled task,
# its resubmission and the collects, with the default build's programs.
stage "one-node Slurm cluster" bash tests/study/slurm_test.sh build/default
stage "fault injection and FUSE" bash tests/study/fault_tests.sh build/default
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
finish_beside

echo "test.sh: all stages passed in $((SECONDS - started)) s"
