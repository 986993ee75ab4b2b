#pragma once
// The progress line of a study on a terminal: bytes scanned, records done,
// time spent and left, rewritten in place on standard error.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace calver::study {

struct progress_counts {
    std::atomic<std::int64_t> bytes_done{0};
    std::int64_t bytes_total = 0;
    std::atomic<std::int64_t> records_done{0};
    std::int64_t records_total = 0;
};

class progress_line {
  public:
    progress_line(const progress_counts& counts, bool shown)
        : counts_(counts), shown_(shown), start_(std::chrono::steady_clock::now()) {}
    // Redraws the line (at most a few times a second).
    void update(bool indexing);
    // Ends the line, so that what follows starts on a line of its own.
    void finish();

  private:
    const progress_counts& counts_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point records_start_{};
    std::int64_t records_at_start_ = -1;
};

}  // namespace calver::study
