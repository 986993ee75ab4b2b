/*
 * Opens the study folder once for all workers, keeps the failures they meet, and puts off the
 * clearing of old results in a redo from new inputs. open() comes first; in a redo,
 * clear_for_new_inputs() must then run before a new result goes in. Of the two mutexes, lock_
 * covers the opening and the kept failures, clearing_ the switch from old results to new.
 */
#include "study/run/study_writer.hpp"

#include "app/exit_status.hpp"
#include "study/folder/manifest.hpp"
#include "study/run/stop.hpp"

namespace calver::study {

study_writer::study_writer(const study_options& options, const study_inputs& inputs,
                           run_watch& watch, folder_state state, std::unique_ptr<study_dir> dir)
    : options_(options), inputs_(inputs), watch_(watch), state_(state), dir_(std::move(dir)) {}

void study_writer::lock_folder(folder_lock::mode how) {
    if (!dir_) dir_ = std::make_unique<study_dir>(options_.folder);
    study::lock_folder(options_, *dir_, how);
}

void study_writer::open_now() {
    const bool redo = state_ == folder_state::redo_from_new_inputs;
    lock_folder(redo ? folder_lock::mode::exclusive : folder_lock::mode::shared);
    if (redo) {
        // The folder still holds the earlier study and its manifest; both stay until
        // clear_for_new_inputs() replaces them.
        clear_pending_ = true;
    } else {
        write_first_manifest(options_.folder, *dir_, inputs_.manifest);
    }
    opened_ = true;
}

bool study_writer::open() {
    std::lock_guard<std::mutex> hold(lock_);
    if (opened_) return true;
    if (refusal_ || trouble_) return false;
    try {
        open_now();
        opened_by_pass_ = true;
        return true;
    } catch (const study_failure& failure) {
        // A signal while waiting for the lock is the run's stop, known to all.
        if (failure.cause() != failure_cause::signal) note_held(failure);
    } catch (const std::exception& e) {
        // Called from the workers: anything beneath (memory, say) is the
        // environment's, kept to be told at the end.
        note_held(study_failure(failure_cause::io, e.what(), app::kExitBadInput));
    }
    return false;
}

study_failure study_writer::why_not_open() const {
    if (watch_.stopped()) return stopped(options_, "before writing anything");
    if (refusal_) return *refusal_;
    if (trouble_) return *trouble_;
    return {failure_cause::io, "the study folder could not be opened", app::kExitBadInput};
}

void study_writer::clear_for_new_inputs() {
    if (!clear_pending_) return;
    std::lock_guard<std::mutex> hold(clearing_);
    // Another worker may have cleared the folder while this one waited for the mutex; a second
    // clearing would delete new results.
    if (!clear_pending_) return;
    try {
        dir_->clear_results();
    } catch (const study_failure&) {
        throw;
    } catch (const std::exception& e) {
        // The folder's listing failed beneath it: the environment's too.
        throw study_failure(failure_cause::io, e.what(), app::kExitBadInput);
    }
    write_manifest(dir_->descriptor(), dir_->names(), inputs_.manifest, true);
    // Lowered only after the clearing and the manifest succeed, so a throw leaves the redo pending
    // for the next call. It must also come before the loop: keep_failure() would otherwise lock
    // clearing_ again, which this thread holds.
    clear_pending_ = false;
    for (const auto& [record, failure] : failures_held_)
        keep_failure(record, failure);
    failures_held_.clear();
}

void study_writer::keep_failure(std::int32_t record, const failed_record& failure) {
    if (clear_pending_) {
        std::lock_guard<std::mutex> hold(clearing_);
        if (clear_pending_) {
            failures_held_[record] = failure;
            return;
        }
    }
    try {
        dir_->keep_failure(record, failure);
    } catch (const study_failure& trouble) {
        // The status rows of this run still say why it failed.
        std::lock_guard<std::mutex> hold(lock_);
        // This can run while clear_for_new_inputs() holds clearing_, so code that holds lock_ must
        // not take clearing_.
        unkept_[record] = failure;
        note_held(trouble);
    }
}

void study_writer::note(const study_failure& failure) {
    std::lock_guard<std::mutex> hold(lock_);
    note_held(failure);
}

void study_writer::note_held(const study_failure& failure) {
    if (failure.of_environment()) {
        if (!trouble_) trouble_ = failure;
        // Told to the watch even when an earlier trouble is the one kept, so that no new record
        // starts.
        if (failure.no_room()) watch_.note_no_room();
    } else if (!refusal_) {
        refusal_ = failure;
    }
}

}  // namespace calver::study
