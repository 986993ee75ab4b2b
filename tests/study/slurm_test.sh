#!/usr/bin/env bash
# A study split into a Slurm job array by examples/study_slurm.sh on a real
# one-node cluster (scripts/local_slurm.sh), run as docs/clusters.md's "A
# Slurm cluster" says: an index job, the array after it, then a collect job
# with afterany. One task is
# cancelled before it starts, so the first collect must report the study
# incomplete (exit 1, its records missing); that task alone is resubmitted
# with the same arguments, and the second collect must exit 0 and leave the
# folder one plain calver_study run over the same data leaves. The study's
# settings (coordinates, years, regions, a skill threshold) go to every task
# through the script's environment variables and to the collects as options,
# as docs/clusters.md says.
#
#   bash tests/study/slurm_test.sh BUILD_DIR
#
# BUILD_DIR holds study/calver_study and examples/make_example_runs. Runs as
# root (the cluster's daemons and jobs do); scripts/test.sh installs Debian's
# slurm-wlm and munge.
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
root="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd -- "$1" && pwd)"
study_exe="$build/study/calver_study"
generator="$build/examples/make_example_runs"
slurm_script="$root/examples/study_slurm.sh"
for program in "$study_exe" "$generator"; do
  if [[ ! -x "$program" ]]; then
    echo "slurm_test.sh: $program is not built" >&2
    exit 2
  fi
done
if [[ "$(id -u)" != 0 ]]; then
  echo "slurm_test.sh: the cluster's daemons run as root; run this as root" >&2
  exit 2
fi

# The daemons' unix socket paths must stay short, so the scratch folder is
# under TMPDIR, not the build folder.
work="$(mktemp -d "${TMPDIR:-/tmp}/calver-slurm-test.XXXXXX")"
cluster="$work/slurm"
data="$work/data"

say() {
  echo "== slurm test: $*"
}

diagnostics() {
  local file
  echo "---- jobs" >&2
  scontrol show job >&2 2> /dev/null || true
  for file in "$data"/*.log "$data"/slurm-*.out; do
    [[ -f "$file" ]] || continue
    echo "---- $file" >&2
    cat -- "$file" >&2
  done
  for file in "$cluster"/log/*; do
    [[ -f "$file" ]] || continue
    echo "---- last lines of $file" >&2
    tail -n 30 -- "$file" >&2
  done
}

cleanup() {
  local status=$?
  if ((status != 0)); then
    diagnostics
    echo "slurm_test.sh: FAIL" >&2
  fi
  bash "$root/scripts/local_slurm.sh" stop "$cluster" > /dev/null || true
  rm -rf -- "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "slurm_test.sh: FAILED: $*" >&2
  exit 1
}

# A job is over once none of its tasks is pending, running or on the way
# there; its record stays with the controller for MinJobAge after that.
wait_for_jobs() {
  local id states tries=0
  for id in "$@"; do
    while true; do
      states="$(scontrol show job --oneliner "$id" | grep -o 'JobState=[A-Z_]*' || true)"
      [[ -n "$states" ]] || fail "the controller does not know job $id"
      if ! grep -Eq '=(PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED|REQUEUE[A-Z_]*|RESIZING|SIGNALING|STAGE_OUT)$' \
        <<< "$states"; then
        break
      fi
      ((tries < 600)) || fail "job $id has not ended after 3 minutes: $states"
      sleep 0.3
      tries=$((tries + 1))
    done
  done
}

# "task STATE" for every task of an array job, by task.
task_states() {
  scontrol show job --oneliner "$1" |
    awk '{
      split("", field)
      for (i = 1; i <= NF; i++) {
        split($i, pair, "=")
        field[pair[1]] = pair[2]
      }
      print field["ArrayTaskId"], field["JobState"]
    }' | sort -n
}

field_of_job() {
  scontrol show job --oneliner "$2" | grep -o " $1=[^ ]*" | head -n 1 | cut -d = -f 2
}

# A collect job's exit status and the counts of its closing line.
expect_collect() {
  local job="$1" status="$2" counts="$3" which="$4" exit_code want
  exit_code="$(field_of_job ExitCode "$job")"
  [[ "$exit_code" == "$status:0" ]] ||
    fail "the $which collect exited with $exit_code, not $status:0"
  want="calver_study: records: $counts; see study/study_status.csv"
  [[ "$(tail -n 1 -- "slurm-$job.out")" == "$want" ]] ||
    fail "the $which collect's last line is not '$want'"
}

expect_same_file() {
  local got="$1" want="$2"
  [[ -f "$got" ]] || fail "$got is missing"
  if ! diff -u -- "$want" "$got" > "$work/diff.txt"; then
    head -n 40 "$work/diff.txt" >&2
    fail "$got differs from $want"
  fi
}

# The whole folder byte for byte, but study.nc through ncdump without its
# history attribute, which records when and how each run wrote the file, and
# study.json, which keeps the options of the run that made the study (the
# index job's, without the tasks' --tables).
expect_same_study() {
  local got="$1" want="$2"
  if ! diff -r --exclude=study.nc --exclude=study.json -- "$want" "$got" > "$work/diff.txt"; then
    head -n 40 "$work/diff.txt" >&2
    fail "the study folder $got differs from $want"
  fi
  if [[ -f "$want/study.nc" || -f "$got/study.nc" ]]; then
    [[ -f "$got/study.nc" ]] || fail "$got/study.nc is missing"
    [[ -f "$want/study.nc" ]] || fail "$got/study.nc is there but not $want/study.nc"
    ncdump "$got/study.nc" | grep -v ':history = ' > "$work/got.cdl"
    ncdump "$want/study.nc" | grep -v ':history = ' > "$work/want.cdl"
    expect_same_file "$work/got.cdl" "$work/want.cdl"
  fi
}

say "starting a one-node cluster in $cluster"
bash "$root/scripts/local_slurm.sh" start "$cluster"
# shellcheck source=/dev/null
source "$cluster/env"

# The jobs inherit this environment (sbatch exports it), so they find
# calver_study on PATH as the recipe of docs/clusters.md needs; every part of
# the study also writes the tables, to compare more of each record's files.
export PATH="$build/study:$PATH"
export CALVER_OPTIONS="--tables"
unset CALVER_STUDY CALVER_LIST CALVER_DIR CALVER_FIRST CALVER_LAST CALVER_PER_TASK
export CALVER_COORDS=grid.txt CALVER_YEARS=1640:1720 CALVER_REGIONS=regions.txt \
  CALVER_SKILL_THRESHOLD=0.1
settings="--coords grid.txt --years 1640:1720 --regions regions.txt --skill-threshold 0.1"

# 12 records in 4 tasks of 3: task 2 takes records 7-9.
records=12
per_task=3
tasks=$(((records + per_task - 1) / per_task))
cancelled=2
cancelled_from=$((1 + cancelled * per_task))
cancelled_to=$((cancelled_from + per_task - 1))
say "writing $records records into $data"
"$generator" "$data" --records "$records" --models 4 --list runs.txt --coords grid.txt > /dev/null
cd -- "$data"
printf '# name lon_min lon_max lat_min lat_max\nwest -115 -111.2 30 40\n' > regions.txt

say "an index job; after it an array of $tasks tasks, held until task $cancelled is cancelled; a collect job"
index_job=$(sbatch --parsable --wrap="calver_study --index runs.txt -o study")
array=$(sbatch --parsable --hold --dependency=afterok:"$index_job" --array=0-$((tasks - 1)) \
  "$slurm_script" runs.txt study 1 "$records" "$per_task")
collect=$(sbatch --parsable --dependency=afterany:"$array" --wrap="calver_study --collect study $settings")
scancel "${array}_$cancelled"
scontrol release "$array"
wait_for_jobs "$index_job" "$array" "$collect"

exit_code="$(field_of_job ExitCode "$index_job")"
[[ "$exit_code" == 0:0 ]] || fail "the index job exited with $exit_code, not 0:0"
grep -Eqx "calver_study: study/study_index.txt: $records records in [0-9]+ run files" \
  "slurm-$index_job.out" || fail "the index job did not say what it indexed"

# A task cancelled while pending is taken out of the array and leaves no
# record of its own; every other task ran to its end.
expected_states=""
for ((task = 0; task < tasks; task++)); do
  ((task == cancelled)) || expected_states+="$task COMPLETED"$'\n'
done
states="$(task_states "$array")"
[[ "$states"$'\n' == "$expected_states" ]] ||
  fail "the array's tasks ended as"$'\n'"$states"$'\n'"not as"$'\n'"$expected_states"
for ((task = 0; task < tasks; task++)); do
  log="calver_study_${array}_$task.log"
  if ((task == cancelled)); then
    [[ ! -e "$log" ]] || fail "the cancelled task wrote $log"
    continue
  fi
  from=$((1 + task * per_task))
  want="study_slurm.sh: task $task of $tasks, records $from-$((from + per_task - 1)) into study"
  [[ "$(head -n 1 -- "$log")" == "$want" ]] || fail "$log does not start with '$want'"
done

expect_collect "$collect" 1 "$((records - per_task)) ok, 0 failed, $per_task missing" "first"
say "first collect: exit 1, records $cancelled_from-$cancelled_to missing"

say "one plain run over the same data into $data/plain"
plain_status=0
# shellcheck disable=SC2086 # the settings are words
calver_study runs.txt -o plain --tables --quiet $settings 2> plain.err || plain_status=$?
grep -q ',west,' plain/study_skill_by_year.csv || fail "the plain run has no region west"
((plain_status == 0)) || fail "the plain run exited with $plain_status: $(cat plain.err)"

# The incomplete study: the plain run's status with the cancelled task's
# records missing, and its summary without their rows.
awk -F , -v from="$cancelled_from" -v to="$cancelled_to" \
  'NR > 1 && $1 >= from && $1 <= to { print $1 ",missing,,"; next } { print }' \
  plain/study_status.csv > "$work/status_incomplete.csv"
awk -F , -v from="$cancelled_from" -v to="$cancelled_to" 'NR == 1 || $1 < from || $1 > to' \
  plain/study_summary.csv > "$work/summary_incomplete.csv"
expect_same_file study/study_status.csv "$work/status_incomplete.csv"
expect_same_file study/study_summary.csv "$work/summary_incomplete.csv"
for ((record = cancelled_from; record <= cancelled_to; record++)); do
  [[ ! -e "study/record_$record" ]] || fail "study/record_$record is there before its task ran"
done

say "resubmitting task $cancelled with the same arguments, and a new collect job"
again=$(sbatch --parsable --array="$cancelled" "$slurm_script" runs.txt study 1 "$records" "$per_task")
collect_again=$(sbatch --parsable --dependency=afterany:"$again" --wrap="calver_study --collect study $settings")
wait_for_jobs "$again" "$collect_again"
[[ "$(task_states "$again")" == "$cancelled COMPLETED" ]] ||
  fail "the resubmitted task ended as $(task_states "$again")"
expect_collect "$collect_again" 0 "$records ok, 0 failed, 0 missing" "second"
say "second collect: exit 0"

say "comparing study/ with plain/"
expect_same_study study plain
echo "slurm_test.sh: PASS: a $tasks-task array with task $cancelled cancelled and resubmitted," \
  "then collected, left what one plain run leaves"
