/*
 * Draws one status line on standard error from counters that other code advances. Each update
 * reads the counts, estimates the time left from bytes while indexing and from records otherwise,
 * and writes the line over the previous one. finish moves on to a fresh line, but only if
 * something was drawn since the last finish.
 */
#include "study/run/progress.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace calver::study {
namespace {

// Rounds to the nearest second: 59.6 gives "1:00" and 3725 gives "1:02:05". A negative time means
// unknown.
std::string clock_text(double seconds) {
    if (seconds < 0) return "-";
    long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    }
    return text;
}

}  // namespace

void progress_line::update(bool indexing) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const std::int64_t bytes = counts_.bytes_done.load();
    const std::int64_t records = counts_.records_done.load();
    double left = -1;
    if (indexing) {
        if (bytes > 0)
            left = elapsed * static_cast<double>(counts_.bytes_total - bytes) /
                   static_cast<double>(bytes);
    } else {
        // The rate counts from the first call outside indexing, so time spent on the index does
        // not distort it. With 40 records done then, 60 of 100 done 10 s later leave 10 * 40 / 20
        // = 20 s.
        if (records_at_start_ < 0) {
            records_at_start_ = records;
            records_start_ = now;
        }
        const double spent = std::chrono::duration<double>(now - records_start_).count();
        const std::int64_t done = records - records_at_start_;
        if (done > 0) {
            left = spent * static_cast<double>(counts_.records_total - records) /
                   static_cast<double>(done);
        }
    }
    char line[200];
    char records_text[64];
    if (counts_.records_total < 0) {  // not known until the pass over the files ends
        std::snprintf(records_text, sizeof records_text, "%lld", static_cast<long long>(records));
    } else {
        std::snprintf(records_text, sizeof records_text, "%lld of %lld",
                      static_cast<long long>(records),
                      static_cast<long long>(counts_.records_total));
    }
    // The carriage return goes back to the line's start, and the two closing spaces cover the tail
    // of a slightly longer earlier line.
    int n = std::snprintf(line, sizeof line,
                          "\rcalver_study: scanned %.2f of %.2f GB, records %s, %s "
                          "elapsed, %s left  ",
                          static_cast<double>(bytes) / 1e9,
                          static_cast<double>(counts_.bytes_total) / 1e9, records_text,
                          clock_text(elapsed).c_str(), clock_text(left).c_str());
    if (n > 0) (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(n));
    drawn_ = true;
}

void progress_line::finish() {
    if (drawn_) (void)!::write(STDERR_FILENO, "\n", 1);
    drawn_ = false;
}

}  // namespace calver::study
