#pragma once
// A whole study: the list read, the run files indexed, every selected record
// summarised by a pool of workers into the study folder, the CSV files
// rewritten.

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "study/record_selection.hpp"

namespace calver::study {

struct study_options {
    std::string list_file;
    std::string folder;
    std::optional<std::set<std::int32_t>> records;  // nothing: all
    unsigned jobs = 1;
    bool tables = false;
    // Each completed record's figure (record_R/summary.png) and the study's
    // (study.png), drawn by `plotter` (calver_plot).
    bool plots = false;
    std::string plotter;
    bool force = false;
    bool quiet = false;
    bool progress = false;                          // a progress line on standard error
    const std::atomic<int>* stop_signal = nullptr;  // set by SIGINT or SIGTERM
};

// Returns the exit status: 0, 1, 2, or 128 plus the stop signal.
int run_study(const study_options& options);

// Rewrites the CSV files of `folder`; 0 when every record is ok, 1 if not, 2
// when the folder cannot be read or written.
int collect_study(const std::string& folder);

}  // namespace calver::study
