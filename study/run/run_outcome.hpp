#pragma once
// How a study run ends. The events of the run (the records completed, failed
// and left, a failure of the environment, a run file changed under it, a
// signal) are gathered in one value, and one function turns that value into
// the exit status and the closing line. Nothing else decides either.
#include <cstdint>
#include <optional>
#include <string>

#include "study/failure.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {

// The records the run's selection names, by what became of them.
struct record_counts {
    std::int64_t complete = 0, failed = 0, absent = 0, left = 0;
};

// How far the run came into the folder before it ended.
enum class run_reach {
    nothing_written,     // nothing of this run went into the folder
    earlier_study_kept,  // a redo from new inputs ended before it replaced the earlier study
    records_counted,     // the folder holds this run's results, counted in `counts`
};

struct run_outcome {
    run_reach reach = run_reach::records_counted;
    record_counts counts;
    // Every record the run files hold is known (else more may be in the part
    // of the run files not read yet).
    bool all_records_known = true;
    // A run file that is no longer the one the study read.
    std::optional<std::string> changed_input;
    // The first failure of the environment (a full disk, an I/O error).
    std::optional<study_failure> environment;
    // New records were no longer started for want of room.
    bool disk_full = false;
    // SIGINT or SIGTERM asked the run to stop (0: none).
    int stop_signal = 0;
    // A study figure or study.nc could not be made (each already said).
    bool figures_failed = false;
    bool netcdf_failed = false;
    // The status file the closing line points to.
    std::string status_file;
};

// Whether the run went to its end: neither the environment nor a signal cut
// it short. Only such a run draws the study's figures.
bool ran_to_end(const run_outcome& outcome);

// The exit status and the closing line of the run: 0 when every selected
// record completed, 1 when some failed or are left, 2 for a changed input, a
// failure of the environment or a study file that could not be made, 128 plus
// the signal for a run stopped by one.
study_report conclude(const run_outcome& outcome);

// "records: C complete, F failed, A absent, L left".
std::string counts_text(const record_counts& counts);

}  // namespace calver::study
