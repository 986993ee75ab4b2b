#pragma once
// Which records a study summarises: "all" (every record number the run files
// hold) or a list of numbers and ranges such as "1-500,777". A range stands
// for the records of the study that fall in it, so the numbers of a grid with
// gaps (ocean points, say) can be named together; a number named alone is a
// record the user expects, and fails as the interactive run fails when no run
// file holds it.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace calver::study {

// The numbers a --records text can name: what columns 1 to 6 hold, above 0.
inline constexpr std::int32_t kFirstRecordNumber = 1;
inline constexpr std::int32_t kLastRecordNumber = 999999;

class record_selection {
  public:
    // Every record the run files hold.
    record_selection() = default;
    // Parses a --records text. Throws a refusal (study_failure) with a sentence
    // for the user on a text that is neither "all" nor numbers and ranges.
    static record_selection parse(const std::string& text);

    bool all() const { return all_; }
    // Whether `record` is one of those selected, when a run file holds it.
    bool covers(std::int32_t record) const;

    // The records to summarise, given those the run files hold (ascending).
    std::vector<std::int32_t> records(const std::set<std::int32_t>& held) const;
    // How many numbers the ranges name that no run file holds and that are not
    // named alone: absent, only counted.
    std::int64_t absent(const std::set<std::int32_t>& held) const;

  private:
    bool all_ = true;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges_;  // merged, ascending
    std::set<std::int32_t> alone_;
};

}  // namespace calver::study
