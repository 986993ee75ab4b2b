#!/usr/bin/env bash
# A whole study split into parts that run side by side on one machine with GNU
# parallel (Debian: parallel), all into one study folder, followed by one
# `calver_study --collect` over the folder.
#
#   bash examples/study_parallel.sh [LIST_FILE [DIR [FIRST [LAST [PARTS [JOBS]]]]]]
#
# or set the same values as environment variables (CALVER_LIST, CALVER_DIR,
# CALVER_FIRST, CALVER_LAST, CALVER_PARTS, CALVER_JOBS; arguments win).
# The run files are indexed once (`calver_study LIST_FILE -o DIR --index`); then
# records FIRST to LAST are cut into PARTS ranges of nearly equal length; at
# most JOBS of them (default: the cores) run at once, each as
# `calver_study LIST_FILE -o DIR --records A-B --jobs 1 --quiet` with the
# study's settings below, reading only
# its records' lines. The same split on a cluster is examples/study_slurm.sh.
#
# Run file names in the list are relative to the current folder. Records already
# complete in DIR are skipped, so running the script again after a stop only
# does what is missing. The exit status is that of the collect: 0 when every
# record in DIR is ok, 1 when some failed (DIR/study_status.csv says which and
# why), 2 when a part could not run at all.
#
# The study's settings below (coordinates, years, regions, skill threshold) go
# to every part and to the collect, as they go to one plain run; set them here
# or as CALVER_COORDS, CALVER_YEARS, CALVER_REGIONS and CALVER_SKILL_THRESHOLD.
# Empty means not given (the folder keeps what an earlier run was given).
#
# calver_study must be on PATH, or set CALVER_STUDY to its path. CALVER_OPTIONS
# adds options to every part, such as CALVER_OPTIONS="--tables".

set -euo pipefail

list_file="${1:-${CALVER_LIST:-runs.txt}}"
study_dir="${2:-${CALVER_DIR:-study}}"
first="${3:-${CALVER_FIRST:-1}}"
last="${4:-${CALVER_LAST:-1000}}"
parts="${5:-${CALVER_PARTS:-8}}"
jobs="${6:-${CALVER_JOBS:-$(nproc)}}"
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

for value in "$first" "$last" "$parts" "$jobs"; do
    if [[ ! "$value" =~ ^[0-9]+$ ]]; then
        echo "study_parallel.sh: '$value' is not a whole number" >&2
        exit 2
    fi
done
if (( parts < 1 || jobs < 1 || last < first )); then
    echo "study_parallel.sh: wants PARTS >= 1, JOBS >= 1 and LAST >= FIRST" >&2
    exit 2
fi
if ! command -v parallel > /dev/null; then
    echo "study_parallel.sh: GNU parallel is not installed (Debian: parallel)" >&2
    exit 2
fi

# The ranges, one per line: part p takes its share of the count, the first
# (count mod parts) parts one record more.
count=$(( last - first + 1 ))
if (( parts > count )); then
    parts=$count
fi
ranges=()
from=$first
for (( p = 0; p < parts; p++ )); do
    size=$(( count / parts + (p < count % parts ? 1 : 0) ))
    ranges+=("$from-$(( from + size - 1 ))")
    from=$(( from + size ))
done

# The run files indexed once, so that every part reads only its own records'
# lines rather than all of them.
index_options=()
for option in "${options[@]}"; do
    if [[ "$option" == --force ]]; then
        index_options+=(--force)
    fi
done
if ! "$study" "$list_file" -o "$study_dir" --index "${index_options[@]}"; then
    echo "study_parallel.sh: the run files could not be indexed (see above)" >&2
    exit 2
fi

echo "study_parallel.sh: records $first-$last in $parts parts, $jobs at once, into $study_dir"
# A part's exit status 1 means some of its records failed; the collect below
# lists them. Any other status, or a signal, means the part could not run.
joblog="$(mktemp)"
trap 'rm -f -- "$joblog"' EXIT
parallel --will-cite --quote --jobs "$jobs" --halt never --joblog "$joblog" \
    "$study" "$list_file" -o "$study_dir" --records {} --jobs 1 --quiet \
    "${settings[@]}" "${options[@]}" ::: "${ranges[@]}" || true
broken=$(awk -F '\t' 'NR > 1 && (($7 != 0 && $7 != 1) || $8 != 0) { n++ } END { print n + 0 }' \
    "$joblog")

collect_status=0
"$study" --collect "$study_dir" "${settings[@]}" || collect_status=$?
if (( broken > 0 )); then
    echo "study_parallel.sh: $broken of $parts parts could not run (see their messages above)" >&2
    exit 2
fi
echo "study_parallel.sh: $study_dir/study_summary.csv and $study_dir/study_status.csv rebuilt"
exit "$collect_status"
