#!/usr/bin/env bash
# Makes the same study folders with two builds and compares them whole, for a
# change that must not change any output (a refactoring, say):
#
#   bash scripts/compare_study_output.sh BUILD_BEFORE BUILD_AFTER
#
# Each BUILD is a build tree with calver_study and calver_plot (build/default,
# or one of an earlier commit: git worktree add /tmp/before REV && cmake
# --workflow ... there). The run files come from BUILD_AFTER's
# make_example_runs (24 records in 3 files, on a grid), with one line cut
# short so that a record fails. The same runs go to both builds: a study with
# tables, figures, coordinates, regions, years and a threshold, redone in part
# with --force; --index, two ranges of --records and --collect; a record no
# file holds; a list file that is not there. Their closing lines and statuses,
# every file of the folders (figures too) and study.nc through ncdump (without
# its history, which holds the time of the run) must be the same. Exit status
# 0 when they are, 1 when not (the differences are printed).
set -euo pipefail

if (($# != 2)); then
  echo "usage: $0 BUILD_BEFORE BUILD_AFTER" >&2
  exit 2
fi
before="$(cd -- "$1" && pwd)"
after="$(cd -- "$2" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/calver-compare.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT

runs="$work/runs"
"$after/examples/make_example_runs" "$runs" --files 3 --records 24 --coords grid.txt >/dev/null
printf 'boreal -30 20 50 70\nmid -30 40 30 50\n' >"$runs/regions.txt"
# One line of record 17 cut short in the second file: that record fails.
line="$(awk '$1 == 17 { print NR + 5; exit }' "$runs/calver_run_02.txt")"
sed -i "${line}s/^\(.\{120\}\).*\$/\1/" "$runs/calver_run_02.txt"

# make_studies BUILD OUT: the runs, their closing lines and statuses in OUT.log.
make_studies() {
  local study="$1/study/calver_study" out="$2"
  mkdir -p "$out"
  : >"$out.log"
  run() {
    local status=0
    (cd "$runs" && "$study" "$@") >>"$out.log" 2>&1 || status=$?
    echo "status $status" >>"$out.log"
  }
  run calver_runs.txt -o "$out/s1" --records 1-10 --tables --plots --coords grid.txt --quiet --jobs 2
  run calver_runs.txt -o "$out/s1" --tables --plots --coords grid.txt --regions regions.txt \
    --skill-threshold 0.1 --years 1700:1990 --quiet --jobs 2
  run --index calver_runs.txt -o "$out/s2"
  run calver_runs.txt -o "$out/s2" --records 11-17 --quiet --jobs 1
  run calver_runs.txt -o "$out/s2" --records 18-24 --quiet --jobs 2
  run --collect "$out/s2"
  run calver_runs.txt -o "$out/s2" --records 999 --quiet
  run nosuch.txt -o "$out/s3" --quiet
  run calver_runs.txt -o "$out/s1" --quiet --force --records 1-3
  sed -i "s#$out#DIR#g" "$out.log"
}
make_studies "$before" "$work/before"
make_studies "$after" "$work/after"

status=0
diff "$work/before.log" "$work/after.log" || status=1
diff -r -x study.nc "$work/before" "$work/after" || status=1
while IFS= read -r nc; do
  if ! diff <(ncdump "$work/before/$nc" | grep -v ':history = ') \
    <(ncdump "$work/after/$nc" | grep -v ':history = '); then
    echo "differ: $nc"
    status=1
  fi
done < <(cd "$work/before" && find . -name study.nc)
files="$(cd "$work/before" && find . -type f | wc -l)"
if ((status == 0)); then
  echo "compare_study_output.sh: the same: $files files and $(grep -c '^status' "$work/before.log") runs"
else
  echo "compare_study_output.sh: the two builds' studies differ" >&2
fi
exit "$status"
