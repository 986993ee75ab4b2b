#pragma once
// A whole study: the list read, the run files indexed, every selected record
// summarised by a pool of workers into the study folder, the CSV files
// rewritten.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include <optional>
#include <vector>

#include "study/outputs/regions.hpp"
#include "study/outputs/skill_through_time.hpp"
#include "study/read/record_selection.hpp"

namespace calver::study {

// The name the study's messages start with.
inline constexpr std::string_view kProgram = "calver_study";

struct study_options {
    std::string list_file;
    std::string folder;
    record_selection records;  // every record by default
    unsigned jobs = 1;
    bool tables = false;
    // Each completed record's figure (record_R/summary.png) and the study's
    // (study.png), drawn by `plotter` (calver_plot).
    bool plots = false;
    std::string plotter;
    // Redo the selected records that are complete; with inputs that differ
    // from those DIR was made from, redo the whole study from the new ones.
    bool force = false;
    // Only index the run files into DIR (for the tasks of a cluster job that
    // each summarise a range of records).
    bool index_only = false;
    // Hash every run file whole and compare it with the hash the folder kept
    // (a change in the middle of a file under its old size and time).
    bool verify_inputs = false;
    bool quiet = false;
    // A coordinates file to keep with the study, and the years of its skill
    // through time (kept too); without them, those the study keeps.
    std::string coordinates_file;
    std::optional<year_range> years;
    // The regions of a regions file and the threshold of skill, kept too.
    std::string regions_file;
    std::optional<std::vector<region>> regions;
    std::optional<double> threshold;
    std::string command;                            // as typed, for the netCDF file's history
    bool progress = false;                          // a progress line on standard error
    const std::atomic<int>* stop_signal = nullptr;  // set by SIGINT or SIGTERM
};

// What a run came to: its exit status (0 when every selected record
// completed, 1 when some failed or are left) and the closing line that counts
// the records.
struct study_report {
    int status = 0;
    std::string line;
};

// Runs the study. Throws study_failure when the study could not run (nothing
// is written then), a run file changed, the system failed it (complete
// records are kept), or a signal stopped it; its status is then 2, or 128
// plus the signal.
study_report run_study(const study_options& options);

// Only indexes the run files into the folder (--index), so that the runs of
// a cluster job read only their own records' lines: the line says how many
// records in how many run files. Throws study_failure as run_study does.
study_report index_study(const study_options& options);

// Rewrites the study files of the study in the folder; 0 when every record
// the run files hold is ok, 1 when any failed or is missing. Throws
// study_failure (status 2) when the folder is not a study or a run file
// changed (nothing is written there), or a file cannot be written.
// `options` gives the folder, and may give coordinates, years and the command.
study_report collect_study(const study_options& options);

}  // namespace calver::study
