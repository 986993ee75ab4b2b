#pragma once
// The study folder: one record_R folder per completed record, what the study
// keeps about failed records, and the two CSV files that describe it all.
// A record folder appears only complete (written under a temporary name and
// renamed); the CSV files are replaced whole. Several processes may work in
// one study folder at once, on disjoint records.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
    // std::runtime_error with the system's reason when that fails.
    explicit study_dir(std::string path);
    ~study_dir();
    study_dir(const study_dir&) = delete;
    study_dir& operator=(const study_dir&) = delete;

    const std::string& path() const { return path_; }
    int descriptor() const { return fd_; }

    // Removes what runs of this host that no longer live left behind.
    void remove_stale_entries();

    // Whether record_R holds the summary and, with `tables`, the seven tables,
    // with `plots` its figure.
    bool complete(std::int32_t record, bool tables, const std::string& table_name,
                  bool plots = false) const;

    // A new, empty temporary folder for a record; its name is returned.
    std::string make_temporary(std::int32_t record);
    // Makes the temporary folder record_R, replacing one that is there, and
    // forgets an earlier failure of the record.
    void publish(const std::string& temporary, std::int32_t record);
    // Removes a temporary folder and what it holds.
    void discard(const std::string& temporary);
    // Forgets what a failure of the record left, and the folder of failures
    // once it is empty.
    void forget_failure(std::int32_t record);
    // Records a failure: record_R is removed, the failure kept. Returns false
    // when it could not be kept (a full disk, say).
    bool keep_failure(std::int32_t record, const failed_record& failure);

    // Everything the folder holds: the completed records (each summary is read
    // only when its rows are written, so a study of any size fits in memory),
    // and the failed records.
    std::set<std::int32_t> completed_records() const;
    std::map<std::int32_t, failed_record> failures() const;

    // Removes every result the folder holds (record folders, failures, the
    // CSV files), for a study redone from new inputs.
    void clear_results();

    // Rewrites study_summary.csv and study_status.csv from what the folder
    // holds: a status row for every record in `held` (those the run files
    // hold: ok, failed, or missing when not summarised yet) and for every
    // other record that completed or failed; `unkept` adds failures that could
    // not be kept in the folder. Throws std::runtime_error when the files
    // cannot be written.
    struct status_counts {
        std::int64_t ok = 0, failed = 0, missing = 0;
        bool complete() const { return failed == 0 && missing == 0; }
    };
    status_counts write_csv_files(const std::vector<std::int32_t>& held,
                                  const std::map<std::int32_t, failed_record>& unkept = {});

    // A name for a temporary file of this run, unique among runs that share
    // the folder.
    std::string temporary_name(const std::string& what) const;

  private:
    // Writes a file under a temporary name, in pieces handed to `put`, and
    // renames it over `name`.
    class replacement;

    std::string path_;
    int fd_ = -1;
    std::string host_;
};

// Whether an entry of a study folder is one of its results (a record folder,
// the failures, the CSV files), and whether `folder` holds any.
bool is_study_result(std::string_view name);
bool holds_study_results(const std::string& folder);

// Parses the summary file's text into CSV rows of study_summary.csv (without
// the header), record first; also returns the model count.
std::string summary_csv_rows(std::int32_t record, const std::string& summary, int& models);

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a
// line end, with its quotes doubled.
std::string csv_field(const std::string& text);

}  // namespace calver::study
