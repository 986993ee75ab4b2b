/*
 * Compares the open run files with the identities the study took of them and, at the first
 * mismatch, keeps that file's name and sets a flag that nothing here clears, so halted() stays
 * true from then on.
 */
#include "study/run/run_watch.hpp"

#include "study/folder/input_check.hpp"
#include "study/run/stop.hpp"

namespace calver::study {

bool run_watch::stopped() const {
    return stop_signal(options_) != 0;
}

bool run_watch::any_file_changed(const std::vector<scan_end>& ends) {
    for (std::size_t i = 0; i < inputs_.distinct.size(); ++i) {
        const run_file_identity& id = inputs_.identities[i];
        // `ends` may be empty or shorter than the list: a file with no entry, or one not read to
        // its end, is judged by its size and time alone.
        const bool read_whole = i < ends.size() && ends[i] == scan_end::whole;
        if (same_size_and_time(inputs_.open[i].get(), id) &&
            (!read_whole || inputs_.indexes[i].size == id.size))
            continue;
        std::lock_guard<std::mutex> hold(lock_);
        // A later call may find another file, but the first name stays. It is set before the flag,
        // so whoever sees the flag finds a name.
        if (changed_name_.empty()) changed_name_ = inputs_.distinct[i];
        changed_ = true;
        return true;
    }
    return false;
}

std::optional<std::string> run_watch::changed_file() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (changed_name_.empty()) return std::nullopt;
    return changed_name_;
}

study_failure changed_while_read(const std::string& name) {
    return inputs_changed(name +
                          " changed while calver_study read it (its size or modification time is "
                          "not what it was when the study began): no record read from it after "
                          "the change was kept, nor its index; once it is complete, --force "
                          "redoes the study from it");
}

}  // namespace calver::study
