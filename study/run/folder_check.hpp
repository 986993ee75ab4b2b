#pragma once
// The second stage of a study run: the inputs checked against the study
// folder. A folder made from other inputs is refused (or, with --force,
// redone from the new ones); one made from these keeps its index of the run
// files, which then need no pass.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "study/failure.hpp"
#include "study/folder/study_dir.hpp"
#include "study/run/inputs.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {

// How the folder stands to the inputs given now.
enum class folder_state { new_study, same_inputs, redo_from_new_inputs };

struct folder_plan {
    folder_state state = folder_state::new_study;
    // The folder, locked, when it was there (shared with other runs, or exclusive
    // for a redo from new inputs).
    std::unique_ptr<study_dir> dir;
    // The folder's index of these run files serves: `inputs.indexes` holds it
    // and every record is known without a pass.
    bool indexed = false;
};

// Checks the inputs against the folder; the inputs take the content hashes
// the folder kept and, with `indexed`, its index and records. Throws a
// refusal, a system failure or stopped().
folder_plan check_against_folder(const study_options& options, study_inputs& inputs);

// Puts the record of the inputs in a folder of a new study (or one made from
// the same inputs), unless another run put it there first; refused when the
// record there is of other inputs.
void write_first_manifest(const std::string& folder, study_dir& dir,
                          const study_manifest& manifest);

// Keeps the index of the inputs in the folder; throws a system failure.
void keep_index(study_dir& dir, const study_inputs& inputs);

// The index the folder keeps, when it is of the run files `identities`.
bool load_kept_index(const std::string& folder, const std::vector<run_file_identity>& identities,
                     study_inputs& inputs);

// Every record some run file holds, as far as the indexes go.
std::set<std::int32_t> held_records(const std::vector<file_index>& indexes);

// Takes the folder's lock in the mode `how`; stopped() when a signal came
// while it waited.
void lock_folder(const study_options& options, study_dir& dir, folder_lock::mode how);

}  // namespace calver::study
