#pragma once
// The study folder: one record_R folder per completed record, what the study
// keeps about failed records, and the two CSV files that describe it all.
// A record folder appears only complete (written under a temporary name and
// renamed); the CSV files are replaced whole. Several processes may work in
// one study folder at once, on disjoint records.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "study/folder/descriptor.hpp"
#include "study/folder/durable_write.hpp"
#include "study/folder/folder_lock.hpp"

namespace calver::study {

// What a failed record left: its model count (-1 when it failed before the
// count) and its message.
struct failed_record {
    int models = -1;
    std::string message;
};

class study_dir {
  public:
    // Opens the folder, creating it (and its parents) when missing. Throws
    // study_failure with the system's reason when that fails.
    explicit study_dir(std::string path);
    study_dir(const study_dir&) = delete;
    study_dir& operator=(const study_dir&) = delete;

    const std::string& path() const { return path_; }
    int descriptor() const { return folder_.get(); }

    // Takes the folder's lock (see folder_lock) and removes what runs that no
    // longer live left behind: any run's, when this one held the lock exclusive
    // for a moment. False when `stopped` said to give up waiting.
    bool lock(folder_lock::mode how, const std::function<void(const std::string&)>& waiting,
              const std::function<bool()>& stopped);
    // The downgrade of an exclusive lock to a shared one.
    void downgrade_lock() { lock_.downgrade(); }
    // Whether lock() has taken the lock.
    bool locked() const { return lock_.taken(); }

    // Removes what runs of this host that no longer live left behind (with
    // `exclusive`, what any run left: no other run shares the folder), and
    // restores or drops the record folders they left aside.
    void remove_stale_entries(bool exclusive = false);

    // Whether record_R holds a whole summary and, with `tables`, the seven
    // tables, with `plots` its figure.
    bool complete(std::int32_t record, bool tables, const std::string& table_name,
                  bool plots = false) const;

    // A new, empty temporary folder for a record; its name is returned.
    std::string make_temporary(std::int32_t record);
    // Flushes the temporary folder and makes it record_R, replacing one that is
    // there whole, and forgets an earlier failure of the record. Throws
    // study_failure; an earlier record_R is then left as it was.
    void publish(const std::string& temporary, std::int32_t record);
    // Removes a temporary folder and what it holds.
    void discard(const std::string& temporary);
    // Forgets what a failure of the record left, and the folder of failures
    // once it is empty.
    void forget_failure(std::int32_t record);
    // Records a failure: the failure kept, then record_R removed. Throws
    // study_failure when it could not be kept (a full disk, say);
    // record_R stays then.
    void keep_failure(std::int32_t record, const failed_record& failure);

    // Everything the folder holds: the completed records (a whole summary) (each summary is read
    // only when its rows are written, so a study of any size fits in memory),
    // and the failed records.
    std::set<std::int32_t> completed_records() const;
    std::map<std::int32_t, failed_record> failures() const;

    // Removes every result the folder holds (record folders, failures, the
    // CSV files), for a study redone from new inputs.
    void clear_results();

    // The summary file of a completed record (empty when it is gone).
    std::string read_summary(std::int32_t record) const;

    // A file written under a temporary name, in pieces handed to `put`, and
    // renamed over `name` by `commit`, so that readers see the old file or
    // the new one, never a part; dropped when not committed.
    class replacement {
      public:
        replacement(study_dir& dir, const std::string& name);
        replacement(const replacement&) = delete;
        replacement& operator=(const replacement&) = delete;
        void put(const std::string& text);
        void commit();

      private:
        study_dir& dir_;
        std::string name_;
        durable_file file_;
    };

    // The names of this run's temporary and aside entries in the folder.
    const pending_names& names() const { return names_; }

  private:
    std::string path_;
    study::descriptor folder_;
    pending_names names_;
    folder_lock lock_;
};

// Whether an entry of a study folder is one of its results (a record folder,
// the failures, the CSV and netCDF files), and whether `folder` holds any.
bool is_study_result(std::string_view name);
bool holds_study_results(const std::string& folder);

}  // namespace calver::study
