#!/usr/bin/env bash
# A whole study on a Slurm cluster: a job array in which every task summarises
# its own range of records into one shared study folder.
#
#   sbatch examples/study_slurm.sh [LIST_FILE [DIR [FIRST [LAST [PER_TASK]]]]]
#
# or set the same values as environment variables (CALVER_LIST, CALVER_DIR,
# CALVER_FIRST, CALVER_LAST, CALVER_PER_TASK; arguments win). Task t (counted
# from 0) takes records FIRST + t*PER_TASK to FIRST + (t+1)*PER_TASK - 1, the
# last task stopping at LAST; a task whose range starts after LAST does nothing.
# The --array range below must cover the tasks:
#
#   tasks = ceil((LAST - FIRST + 1) / PER_TASK)      --array=0-(tasks-1)
#
# With the defaults, records 1 to 1000 in tasks of 250: 4 tasks, --array=0-3
# (append %N, as in 0-3%2, to run at most N at once). Index the run files once
# before the array, so that every task reads only its own records' lines
# (without the index each task reads all the run files to find its records):
#
#   index=$(sbatch --parsable --wrap="calver_study --index runs.txt -o study")
#   sbatch --dependency=afterok:"$index" --array=0-3 examples/study_slurm.sh
#
# The range can also be given on the command line, which overrides the header:
#
#   sbatch --array=0-7 examples/study_slurm.sh runs.txt study 1 2000 250
#
# Run file names in the list are relative to the folder the job starts in (the
# folder sbatch was called from, unless --chdir says otherwise); DIR must be on
# a file system every node sees. A record already complete in DIR is skipped,
# so a resubmitted array (or a single failed task, --array=7) only does what is
# missing.
#
# After the array, one run of `calver_study --collect DIR` rebuilds
# DIR/study_summary.csv and DIR/study_status.csv over every record (each task
# rewrites them too, but tasks that end together can leave them short of
# another task's records) and says whether the study is complete. Submit it as
# a job that runs once every task has ended, however it ended:
#
#   jobid=$(sbatch --parsable --dependency=afterok:"$index" examples/study_slurm.sh runs.txt study 1 1000 250)
#   sbatch --dependency=afterany:"$jobid" --wrap="calver_study --collect study"
#
# with the study's settings (see below) given to the collect as to the tasks:
#
#   sbatch --dependency=afterany:"$jobid" --wrap="calver_study --collect study \
#       --coords grid.txt --years 1000:2000 --regions regions.txt --skill-threshold 0.2"
#
# (the tasks keep them in DIR, so a collect without them uses the same).
#
# (afterok would never run it once a task failed or ran out of time.) The
# collect exits 0 when every record the run files hold is ok, 1 when any is
# failed or missing: study_status.csv says which. Resubmit the tasks that did
# not finish (--array=2, same arguments) and collect again.
#
# The study's settings below (coordinates, years, regions, skill threshold) go
# to every task, as they go to one plain run; set them here or as
# CALVER_COORDS, CALVER_YEARS, CALVER_REGIONS and CALVER_SKILL_THRESHOLD
# (sbatch passes the environment on). Empty means not given (the folder keeps
# what an earlier run was given).
#
# calver_study must be on PATH, or set CALVER_STUDY to its path. CALVER_OPTIONS
# adds options to every part, such as CALVER_OPTIONS="--tables".

#SBATCH --job-name=calver_study
#SBATCH --array=0-3
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=2
#SBATCH --mem=1G
#SBATCH --time=01:00:00
#SBATCH --output=calver_study_%A_%a.log

set -euo pipefail

list_file="${1:-${CALVER_LIST:-runs.txt}}"
study_dir="${2:-${CALVER_DIR:-study}}"
first="${3:-${CALVER_FIRST:-1}}"
last="${4:-${CALVER_LAST:-1000}}"
per_task="${5:-${CALVER_PER_TASK:-250}}"
study="${CALVER_STUDY:-calver_study}"
# The study's settings, as `calver_study --coords FILE --years FIRST:LAST
# --regions FILE --skill-threshold X` takes them; an empty one is not given.
settings=(
    --coords "${CALVER_COORDS:-}"                   # such as grid.txt
    --years "${CALVER_YEARS:-}"                     # such as 1000:2000
    --regions "${CALVER_REGIONS:-}"                 # such as regions.txt (needs coords)
    --skill-threshold "${CALVER_SKILL_THRESHOLD:-}" # such as 0.2 (default 0)
)
# More options for every part, such as --tables or --force.
read -r -a options <<< "${CALVER_OPTIONS:-}"

for value in "$first" "$last" "$per_task"; do
    if [[ ! "$value" =~ ^[0-9]+$ ]]; then
        echo "study_slurm.sh: '$value' is not a whole number" >&2
        exit 2
    fi
done
if (( per_task < 1 || last < first )); then
    echo "study_slurm.sh: wants PER_TASK >= 1 and LAST >= FIRST" >&2
    exit 2
fi
if [[ -z "${SLURM_ARRAY_TASK_ID:-}" ]]; then
    echo "study_slurm.sh: SLURM_ARRAY_TASK_ID is not set; submit with sbatch --array" >&2
    exit 2
fi

task="$SLURM_ARRAY_TASK_ID"
tasks=$(( (last - first + per_task) / per_task ))
from=$(( first + task * per_task ))
to=$(( from + per_task - 1 ))
if (( to > last )); then
    to=$last
fi
if (( from > last )); then
    echo "study_slurm.sh: task $task of $tasks has no records (FIRST $first, LAST $last, $per_task per task)"
    exit 0
fi

echo "study_slurm.sh: task $task of $tasks, records $from-$to into $study_dir"
# One process per task: its workers use the cores Slurm gave it.
exec "$study" "$list_file" -o "$study_dir" --records "$from-$to" \
    --jobs "${SLURM_CPUS_PER_TASK:-1}" --quiet "${settings[@]}" "${options[@]}"
