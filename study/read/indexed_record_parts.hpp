#pragma once
// The blocks of a record read at the places the index of the run files gives:
// only the bytes of that record's blocks, each file's read once however often
// the list names it.

#include <cstdint>
#include <string>
#include <vector>

#include "study/read/record_index.hpp"
#include "study/read/record_rows.hpp"
#include "study/read/record_summary.hpp"

namespace calver::study {

// The block a file's index gives for `record`, without its bytes.
record_part indexed_part(const file_index& index, std::int32_t record);

class indexed_record_parts : public record_parts {
  public:
    // Per distinct run file: its index and an open descriptor (both outlive this).
    indexed_record_parts(std::vector<const file_index*> indexes, std::vector<int> descriptors);

    // The record whose blocks block() gives from now on.
    void start(std::int32_t record);
    record_part block(std::size_t file) override;

  private:
    std::vector<const file_index*> indexes_;
    std::vector<int> descriptors_;
    std::int32_t record_ = 0;
    std::string bytes_;
    record_rows_reader parser_;
    std::vector<record_rows> parsed_;  // per distinct file
    std::vector<bool> read_;           // per distinct file, for the current record
};

}  // namespace calver::study
