#pragma once
// One pass over a run statistics file that finds, for every record number in
// columns 1 to 6, where its first block of lines stands: what the interactive
// program's scan and block copy would meet for that record. The same pass can
// hand over the bytes of the blocks it meets, so that a study reads each byte
// of its run files once.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace calver::study {

// A record's first unbroken block of lines in one file.
struct record_span {
    std::int32_t record = 0;
    std::int64_t start_offset = 0;     // the block's first line
    std::int64_t start_line = 0;       // its line number (the header is line 1)
    std::int64_t end_offset = 0;       // just past the line that ends the block, or the file's end
    bool reaches_end_of_file = false;  // no line follows the block
};

// The first blocks of one file, in record order once the pass is whole. A
// study of tens of thousands of records holds one per record and file, so they
// are kept in sorted chunks (40 bytes each, never copied to grow) with a bitmap
// of the records met, rather than a hash table of twice the size.
class record_spans {
  public:
    // The span of a record's first block, to be filled in; nothing when the
    // record has a block already. The span stays where it is until the next add.
    record_span* add(std::int32_t record);
    // Puts the spans in record order (a pass whose records ascend has them so).
    void finish();

    // After finish():
    const record_span* find(std::int32_t record) const;
    const record_span& at(std::int32_t record) const;
    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::deque<record_span>::const_iterator begin() const { return spans_.begin(); }
    std::deque<record_span>::const_iterator end() const { return spans_.end(); }

  private:
    static constexpr std::int32_t kBitmapRecords = 1000000;  // what columns 1-6 hold above -1
    std::deque<record_span> spans_;
    std::vector<std::uint64_t> met_;              // a bit per record 0..999999
    std::unordered_set<std::int32_t> met_below_;  // negative record numbers
    bool ascending_ = true;
};

struct file_index {
    bool has_header = false;
    std::int64_t size = 0;  // the bytes the pass read
    // The hash of those bytes, once a pass has read the file whole; empty
    // for an index read back from the folder.
    std::string content_hash;
    // The first line after the header whose columns 1 to 6 are not a number
    // (0 when there is none), and those columns as read.
    std::int64_t first_bad_line = 0;
    std::string first_bad_columns;
    record_spans blocks;
};

// What a pass tells its caller as it goes. The bytes of a block are its lines
// from the first to the one that ends it (the line after the block, which the
// interactive program reads too), each without its line feed.
class scan_listener {
  public:
    virtual ~scan_listener() = default;
    // A record's first block starts (`index` is the index so far); true asks
    // for its lines through block_line.
    virtual bool block_starts(const record_span& span, const file_index& index) = 0;
    virtual void block_line(std::string_view raw) = 0;
    // The block is whole; `span` now holds its end.
    virtual void block_ends(const record_span& span) = 0;
    // About every megabyte, the bytes read since the last call, and where the
    // pass stands in the file; false stops the pass there.
    virtual bool progress(std::int64_t bytes, std::int64_t position) = 0;
};

enum class scan_end { whole, stopped, read_error };

// Scans the open file `fd` from its start (read with pread, so the descriptor
// can be shared). A read error leaves errno in `read_error`.
scan_end scan_run_file(int fd, file_index& index, scan_listener& listener, int& read_error);

}  // namespace calver::study
