#pragma once
// One record of a study run: summarised into a temporary folder, its figure
// drawn there, and published whole; or kept as failed; or left as the folder
// had it when the environment (no room, an I/O error, the plotter) failed it.

#include <cstdint>
#include <functional>
#include <optional>

#include "study/failure.hpp"
#include "study/folder/study_dir.hpp"
#include "study/read/record_summary.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {

enum class record_end { ok, failed, left, environment, inputs_changed };

struct record_result {
    record_end end = record_end::left;
    failed_record failure;                 // for `failed`
    std::optional<study_failure> trouble;  // for `environment`
};

// What a record's run needs from the run around it: whether the run files are
// still those the study identified, and a call made just before a completed
// record goes into the folder (the first one clears a study redone from new
// inputs).
struct record_checks {
    std::function<bool()> inputs_unchanged;
    std::function<void()> before_publishing;
};

record_result summarise_record(record_worker& worker, record_parts& source, study_dir& dir,
                               const study_options& options, std::int32_t record,
                               const record_checks& checks);

}  // namespace calver::study
