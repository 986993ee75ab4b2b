#pragma once
// The third stage of a study run: the records summarised. One pass over every
// run file hands each wanted record to the workers as soon as every file has
// given its block; what the pass learned (the index, the records, the files'
// hashes) is kept in the folder; the records it could not keep whole, or all
// of them when the folder's index served, are read at the places the index
// gives.

#include <cstdint>
#include <set>

#include "study/read/record_summary.hpp"
#include "study/run/folder_check.hpp"
#include "study/run/inputs.hpp"
#include "study/run/progress.hpp"
#include "study/run/run_watch.hpp"
#include "study/run/study_run.hpp"
#include "study/run/study_writer.hpp"

namespace calver::study {

// What a pass is for: the study's records summarised, or (--index) only the
// run files indexed into the folder.
enum class pass_mode { summarise, index };

// What a pass needs, for the whole of it.
struct pass_context {
    const study_options& options;
    study_inputs& inputs;
    study_writer& writer;
    run_watch& watch;
    const summary_inputs& record_inputs;  // what every record's summary reads
    progress_counts& counts;
    pass_mode mode = pass_mode::summarise;
};

struct pass_outcome {
    // Every record the run files hold is known (the pass read them to their
    // ends, or the folder's index served).
    bool whole = false;
    std::set<std::int32_t> held;        // the records the run files hold, as far as known
    std::set<std::int32_t> handed_out;  // summarised by this run, ok or failed
};

// Reads the run files once (or takes the folder's index when `indexed`) and
// summarises the wanted records; in pass_mode::index, only indexes. Throws
// what ends the study: a refusal, bad data, a changed input, a system failure
// of the index in pass_mode::index.
pass_outcome summarise_records(pass_context& context, bool indexed);

}  // namespace calver::study
