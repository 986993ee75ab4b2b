#pragma once
// The study folder as one run writes into it, shared by the run's workers. It
// is opened when the first record is ready to go there (a study that the pass
// finds at fault writes nothing); a study redone from new inputs keeps the
// old results until its first record completes, and is cleared once then; a
// failure of the environment is noted, the first one kept to be told at the
// end.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "study/failure.hpp"
#include "study/folder/folder_lock.hpp"
#include "study/folder/study_dir.hpp"
#include "study/run/folder_check.hpp"
#include "study/run/inputs.hpp"
#include "study/run/run_watch.hpp"

namespace calver::study {

class study_writer {
  public:
    // `dir`: the folder, already locked, when it was there at the start.
    study_writer(const study_options& options, const study_inputs& inputs, run_watch& watch,
                 folder_state state, std::unique_ptr<study_dir> dir);

    folder_state state() const { return state_; }
    // The folder; null until it is there.
    study_dir* dir() const { return dir_.get(); }

    // Makes or opens the folder and puts the record of the inputs there (for
    // a redo from new inputs, once it is cleared). Throws what stops it.
    void open_now();
    // The same for the workers: false when it cannot be, the refusal or the
    // failure then kept.
    bool open();
    // Why open() returned false: the stop, the refusal or the failure.
    study_failure why_not_open() const;
    bool opened() const { return opened_; }
    bool opened_by_pass() const { return opened_by_pass_; }
    // A redo from new inputs that has not replaced the earlier study yet.
    bool clear_pending() const { return clear_pending_; }

    // Clears a study redone from new inputs and writes the record of the new
    // ones, then keeps the failures held until then. Once; throws a system
    // failure.
    void clear_for_new_inputs();

    // Keeps a record's failure in the folder, or until the folder is cleared;
    // one that cannot be kept is noted, and still counted by this run.
    void keep_failure(std::int32_t record, const failed_record& failure);
    const std::map<std::int32_t, failed_record>& unkept() const { return unkept_; }

    // A failure of the environment (the first is kept) or a refusal.
    void note(const study_failure& failure);
    const std::optional<study_failure>& trouble() const { return trouble_; }
    const std::optional<study_failure>& refusal() const { return refusal_; }

  private:
    void lock_folder(folder_lock::mode how);
    void note_held(const study_failure& failure);  // with lock_ held

    const study_options& options_;
    const study_inputs& inputs_;
    run_watch& watch_;
    const folder_state state_;
    std::unique_ptr<study_dir> dir_;

    std::mutex lock_;  // for what the workers share below
    bool opened_ = false;
    bool opened_by_pass_ = false;
    std::optional<study_failure> refusal_;
    std::optional<study_failure> trouble_;
    std::map<std::int32_t, failed_record> unkept_;

    // The redo from new inputs. Invariant: while clear_pending_, no record
    // of this run is in the folder and every failure met is in
    // failures_held_; clear_for_new_inputs() ends both under clearing_.
    std::atomic<bool> clear_pending_{false};
    std::mutex clearing_;
    std::map<std::int32_t, failed_record> failures_held_;
};

}  // namespace calver::study
