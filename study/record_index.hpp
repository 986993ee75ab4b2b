#pragma once
// One pass over a run statistics file that finds, for every record number in
// columns 1 to 6, where its first block of lines stands: what the interactive
// program's scan and block copy would meet for that record, without reading
// the file again per record.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace calver::study {

// A record's first unbroken block of lines in one file.
struct block_span {
    std::int32_t record = 0;
    std::int64_t start_offset = 0;     // the block's first line
    std::int64_t start_line = 0;       // its line number (the header is line 1)
    std::int64_t end_offset = 0;       // just past the line that ends the block, or the file's end
    bool reaches_end_of_file = false;  // no line follows the block
};

struct file_index {
    bool opened = false;
    int open_error = 0;  // errno of a failed open (0 with `opened`)
    bool has_header = false;
    std::int64_t size = 0;
    // The first line after the header whose columns 1 to 6 are not a number
    // (0 when there is none), and those columns as read.
    std::int64_t first_bad_line = 0;
    std::string first_bad_columns;
    std::unordered_map<std::int32_t, block_span> blocks;
    bool interrupted = false;
};

// Indexes the file at `path` (relative to the current folder). `progress` is
// told of every megabyte or so read, with the bytes read since the last call;
// when it returns false the pass stops there and `interrupted` is set. A read
// error after the open is reported through `read_error` (errno).
file_index index_run_file(const std::string& path,
                          const std::function<bool(std::int64_t)>& progress, int& read_error);

}  // namespace calver::study
