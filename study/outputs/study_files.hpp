#pragma once
// The files that describe a whole study, beside its record folders, and their
// writing: study_summary.csv, study_status.csv, study_skill_by_year.csv and,
// where the netCDF-C library was built in, study.nc. They are rebuilt from
// what the folder holds at the end of every run and by --collect.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "study/folder/folder_layout.hpp"  // the files' names and columns
#include "study/folder/study_dir.hpp"
#include "study/outputs/coordinates.hpp"
#include "study/outputs/regions.hpp"
#include "study/outputs/skill_through_time.hpp"

namespace calver::study {

struct status_counts {
    std::int64_t ok = 0, failed = 0, missing = 0;
    bool complete() const { return failed == 0 && missing == 0; }
};

// Where the files come from, for the netCDF file's global attributes.
struct study_provenance {
    std::string list_file;
    std::string command;  // the command line that writes them
};

// What the study files carry beyond the records: the coordinates of the
// records, and the years (by default those of the models), the regions and the
// threshold of the skill through time.
struct study_settings {
    std::optional<coordinate_table> coordinates;
    std::optional<year_range> years;
    // The regions named in a regions file, and the threshold of skill (0
    // when none is set).
    std::optional<std::vector<region>> regions;
    std::optional<double> threshold;
    bool keep = false;  // keep them in the folder (given now, not read from it)
};

// What a writing of the study files came to: the status rows' counts, and
// why study.nc could not be written (empty when it was, or is not built in).
struct study_files_written {
    status_counts counts;
    std::string netcdf_failure;
};

// Rewrites the study's files from what `dir` holds: a status row for every
// record in `held` (those the run files hold: ok, failed, or missing when not
// summarised yet) and for every other record that completed or failed;
// `unkept` adds failures that could not be kept in the folder. Each file is
// written under a temporary name and put in place whole. The CSV files are
// put in place first, on their own: a failure to write one throws
// a system failure (study_failure). study.nc, written
// by a child process forked here (call this with no other thread running),
// follows; when it cannot be written the reason is returned and an earlier
// study.nc removed.
study_files_written write_study_files(study_dir& dir, const std::vector<std::int32_t>& held,
                                      const study_settings& settings,
                                      const study_provenance& provenance,
                                      const std::map<std::int32_t, failed_record>& unkept = {});

}  // namespace calver::study
