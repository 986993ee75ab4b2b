#pragma once
// Whether a study run starts new records: not after a signal, once the disk
// is full, or once a run file changed under it. Shared by the run's workers.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "study/read/record_index.hpp"
#include "study/run/inputs.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {

class run_watch {
  public:
    run_watch(const study_options& options, const study_inputs& inputs)
        : options_(options), inputs_(inputs) {}

    bool stopped() const;
    // No new record starts.
    bool halted() const { return stopped() || no_room_ || changed_; }
    void note_no_room() { no_room_ = true; }
    bool no_room() const { return no_room_; }

    // Whether a run file is no longer as the study identified it, or one that
    // a pass read to its end (`ends`, when given) had another size; the first
    // such is kept as changed_file().
    bool any_file_changed(const std::vector<scan_end>& ends = {});
    std::optional<std::string> changed_file() const;

  private:
    const study_options& options_;
    const study_inputs& inputs_;
    std::atomic<bool> no_room_{false};
    std::atomic<bool> changed_{false};
    mutable std::mutex lock_;  // for changed_name_
    std::string changed_name_;
};

// The failure of a run whose run file `name` changed while it was read.
study_failure changed_while_read(const std::string& name);

}  // namespace calver::study
