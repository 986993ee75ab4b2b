#pragma once
// One pass over every run file of a study, all files at once, that builds
// their indexes and hands each wanted record to the workers as soon as every
// file has given its block, read as it went by: a study whose records stand
// in the same order in every file reads each byte once.
//
// The bytes held at once (the blocks read, a few dozen bytes a line) are
// bounded. While they are over a soft limit, a reader waits for a file that
// owes blocks of the records held when it owes none itself or has read further
// into its file; past a hard limit (files whose records stand in different
// orders) a record's blocks are no longer kept, and it is summarised after the
// pass from the index.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "study/read/record_index.hpp"
#include "study/read/record_rows.hpp"
#include "study/read/record_summary.hpp"

namespace calver::study {

// A record whose blocks every run file has given.
struct ready_record {
    std::int32_t record = 0;
    std::vector<record_part> blocks;  // per distinct file; they point into `parsed`
    std::vector<record_rows> parsed;  // per distinct file
    std::int64_t size = 0;            // the bytes held
};

class ready_record_parts : public record_parts {
  public:
    explicit ready_record_parts(const ready_record& record) : record_(record) {}
    record_part block(std::size_t file) override { return record_.blocks[file]; }

  private:
    const ready_record& record_;
};

struct ready_records_settings {
    std::vector<int> descriptors;     // per distinct file, open
    std::vector<std::int64_t> sizes;  // per distinct file, for how far each reader stands
    // Whether a record's blocks are wanted (called by the readers, at the
    // first block of every record in every file).
    std::function<bool(std::int32_t)> wanted;
    std::function<bool()> stopped;                    // a stop signal came
    std::atomic<std::int64_t>* bytes_read = nullptr;  // counted up as the pass reads
    std::int64_t soft_limit = std::int64_t{16} << 20;
    std::int64_t hard_limit = std::int64_t{32} << 20;
};

class ready_records {
  public:
    // Starts one reader per file.
    explicit ready_records(ready_records_settings settings);
    ~ready_records();
    ready_records(const ready_records&) = delete;
    ready_records& operator=(const ready_records&) = delete;

    // The next record ready to summarise (waits for one); false once the pass
    // has ended, or was halted or broken, and none is left to hand out.
    bool next(ready_record& record);
    // A record handed out is summarised: its bytes are let go (its buffers
    // are taken back for later blocks).
    void done(ready_record& record);
    // No record is handed out from now on, and the readers stop where they are.
    void halt();

    // After next() returned false: waits for every reader to end.
    void finish();

    // After finish(): what each file's pass came to, its index, and the
    // records whose blocks could not all be kept (to be read from the index).
    const std::vector<scan_end>& ends() const { return ends_; }
    const std::vector<int>& read_errors() const { return read_errors_; }
    std::vector<file_index>& indexes() { return indexes_; }
    const std::unordered_set<std::int32_t>& deferred() const { return dropped_; }

  private:
    class reader;
    struct pending_record {
        std::vector<record_part> blocks;
        std::vector<record_rows> parsed;
        std::vector<bool> given;  // per file: it has given its word
        int given_count = 0;
        std::int64_t size = 0;
    };

    void read_file(std::size_t file);
    // With the lock held:
    bool must_wait(std::size_t file) const;
    bool owed_is_exact() const;
    void mark_absent(std::size_t file, pending_record& entry);
    // Without the lock held:
    bool halted();
    bool broken();
    // Whether the record's blocks are wanted, decided once for all files.
    bool wanted(std::int32_t record);
    // Waits while `file` should not take more bytes; false when its block of
    // `record` cannot be kept.
    bool room_for(std::size_t file, std::int32_t record);
    // An empty block to read into, with room from an earlier one.
    record_rows spare_block();
    // `file` has given its block of `record`, read into `parsed` when `kept`.
    void accept_part(std::size_t file, std::int32_t record, const record_part& block, bool kept,
                     record_rows& parsed);
    pending_record& entry_for(std::int32_t record);
    void queue_if_whole(std::int32_t record, pending_record& entry);

    ready_records_settings settings_;
    std::size_t files_ = 0;
    std::vector<file_index> indexes_;
    std::vector<scan_end> ends_;
    std::vector<int> read_errors_;

    std::mutex lock_;
    std::condition_variable room_;           // readers wait here for held bytes to go
    std::condition_variable ready_to_hand_;  // workers wait here for records
    std::unordered_map<std::int32_t, pending_record> pending_;
    std::deque<std::pair<std::int32_t, pending_record>> ready_;
    std::vector<std::atomic<std::int64_t>> positions_;  // how far each reader stands
    // The waiting rule (must_wait) reads owed_: per file, the number of
    // pending records it has not given its block of; 0 once it has ended.
    // Kept by entry_for, accept_part and read_file, and checked by owed_is_exact().
    std::vector<std::int64_t> owed_;
    std::unordered_map<std::int32_t, bool> decided_;  // whether each record met is wanted
    std::unordered_set<std::int32_t> dropped_;        // read from the index after the pass
    std::vector<bool> ended_;                         // per file: its pass went to the end
    std::vector<bool> running_;
    std::size_t readers_left_ = 0;
    int busy_ = 0;           // records handed out and not done
    std::int64_t held_ = 0;  // bytes held for pending, ready and busy records
    bool broken_ = false;    // a pass did not end whole: no record becomes ready
    bool halted_ = false;
    static constexpr std::size_t kSpareBytes = std::size_t{4} << 20;
    std::vector<record_rows> spare_;
    std::size_t spare_bytes_ = 0;
    std::vector<std::thread> threads_;
    bool finished_ = false;
};

}  // namespace calver::study
