#!/usr/bin/env bash
# Runs a whole analysis on a generated example data set, from any current directory:
# installs the Debian packages the build needs and lacks, builds calver_summary and the example
# generator (preset "example": a release build without tests or benchmarks, so neither
# GoogleTest nor Google Benchmark is needed), writes four run statistics files and their list
# into build/example-run/, answers the program's questions through a pipe and draws the
# record's figure with calver_plot.
set -euo pipefail

# Debian packages the build needs: the compilers and build tools, and for the
# figure at the end PLplot with its cairo driver, pkg-config to find it and
# CLI11 for calver_plot's command line.
# CLI11 for calver_plot's and calver_study's command lines, netCDF-C for the study's study.nc,
# xxHash for the hashes the study keeps of each run file, nlohmann/json for its study.json.
packages=(cmake ninja-build g++ pkg-config libcli11-dev libplplot-dev plplot-driver-cairo
          libnetcdf-dev libxxhash-dev nlohmann-json3-dev)

repo_root="$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$repo_root/build/example"
run_dir="$repo_root/build/example-run"
list_name="calver_runs.txt"
record=2
summary_name="Vorlik_CalVer_Stats_Summary.txt"

bash "$repo_root/scripts/ensure_packages.sh" "${packages[@]}"

# The presets are found relative to the source tree. Configuring again is quick and picks up
# any change of the preset.
cd -- "$repo_root"
cmake --preset example
cmake --build --preset example --target calver_summary calver_study calver_plot make_example_runs

rm -rf -- "$run_dir"
mkdir -p -- "$run_dir"
# 300 records on a 2.5-degree grid over the North Atlantic and Europe (about 1.5 GB of run
# files): record 2 as always, the others with skill and nests that change from place to place.
"$build_dir/examples/make_example_runs" "$run_dir" --list "$list_name" --target-record "$record" \
    --records 300 --coords grid.txt

# The program writes its tables into the current directory. The answers are the list file, the
# record and an empty line for the pause at the end; answers from a pipe are not echoed, so each
# shows up only as the output that follows its prompt.
cd -- "$run_dir"
echo "== calver_summary in $run_dir (answers: $list_name, record $record) =="
status=0
printf '%s\n%s\n\n' "$list_name" "$record" | "$build_dir/app/calver_summary" || status=$?
echo
if [[ $status -ne 0 ]]; then
    echo "run_example.sh: calver_summary failed with exit status $status" >&2
    exit "$status"
fi
if [[ ! -f "$summary_name" ]]; then
    echo "run_example.sh: calver_summary wrote no $summary_name" >&2
    exit 1
fi

echo "== Outputs in $run_dir =="
echo "  summary:              $summary_name"
echo "  extraction table:     ${list_name%.*}_out.txt"
echo "  per-statistic tables: $(echo TOLK_CalVer_Stats_{CRSQ,CVRE,VRSQ,VRRQ,VRE,VCE}.txt)"
echo "  input:                $list_name and the run files it names"
echo
echo "== First lines of $run_dir/$summary_name =="
head -n 5 -- "$summary_name"

# The record's figure: each statistic against the models' first years.
figure="record_$record.png"
"$build_dir/plot/calver_plot" "$summary_name" -o "$figure" --title "Record $record (example data)" \
    >/dev/null
echo
echo "== Figure of record $record: $run_dir/$figure =="

# The whole study: every record of the example, placed on its grid (grid.txt), into study/, with
# its skill through time told for the whole grid and for two boxes of it (example_regions.txt).
grid="grid.txt"
regions="$repo_root/examples/example_regions.txt"
echo
echo "== calver_study over every record, with the coordinates in $grid =="
"$build_dir/study/calver_study" "$list_name" -o study --coords "$grid" --regions "$regions" \
    --skill-threshold 0 --quiet
echo "  per record:           study/record_R/$summary_name"
echo "  all records:          study/study_summary.csv, study/study_status.csv"
echo "  skill through time:   study/study_skill_by_year.csv"
if [[ -f study/study.nc ]]; then
    echo "  CF-1.8 netCDF:        study/study.nc"
fi

# The study figure, year by year as the records' nests differ, and the VCE median of each
# record's latest model on the example's grid.
"$build_dir/plot/calver_plot" --study study -o study.png >/dev/null
echo
echo "== Study figure: $run_dir/study.png =="
"$build_dir/plot/calver_plot" --study study --map VCE -o study_map.png >/dev/null
echo
echo "== Map of the study: $run_dir/study_map.png =="

# How far back the example reconstruction has skill.
"$build_dir/plot/calver_plot" --study study --through-time -o study_through_time.png \
    --title "Skill through time (example data)" >/dev/null
echo
echo "== Skill through time of the study: $run_dir/study_through_time.png =="
