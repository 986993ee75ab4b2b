/*
 * Reads a run file once, line by line, and notes for each record number where its first unbroken
 * block lies, handing the block's lines to a listener that asks for them. The scan's run() reads
 * the header, then gives each line to take_line, which closes the open block or opens the next;
 * finish() settles a block still open at the end of the file and puts the spans in order. The
 * spans stand in a deque, and the scan holds a pointer to the open one between lines. Lookups are
 * binary searches, so they need the spans finished first.
 */
#include "study/read/record_index.hpp"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "app/run_file_line.hpp"
#include "study/read/content_hash.hpp"
#include "textio/line_reader.hpp"

namespace calver::study {

record_span* record_spans::add(std::int32_t record) {
    if (record >= 0 && record < kBitmapRecords) {
        // Allocated at the first record in range: 15626 words, and record 999999 falls in word
        // 15624.
        if (met_.empty()) met_.assign(kBitmapRecords / 64 + 1, 0);
        std::uint64_t& word = met_[static_cast<std::size_t>(record) / 64];
        // Record 130, for example, is bit 2 of word 2.
        const std::uint64_t bit = std::uint64_t{1} << (record % 64);
        if ((word & bit) != 0) return nullptr;
        word |= bit;
    } else if (!met_below_.insert(record).second) {
        return nullptr;
    }
    // One step down is enough to call for the sort in finish(). Equal numbers cannot meet here, as
    // a record met before has already returned.
    if (!spans_.empty() && spans_.back().record > record) ascending_ = false;
    spans_.emplace_back();
    spans_.back().record = record;
    return &spans_.back();
}

void record_spans::finish() {
    if (!ascending_) {
        // Sorting moves spans within the deque, so a pointer from add() may name another record
        // afterwards.
        std::sort(spans_.begin(), spans_.end(),
                  [](const record_span& a, const record_span& b) { return a.record < b.record; });
        ascending_ = true;
    }
}

const record_span* record_spans::find(std::int32_t record) const {
    auto it = std::lower_bound(
        spans_.begin(), spans_.end(), record,
        [](const record_span& span, std::int32_t value) { return span.record < value; });
    // The search stops at the first span not below the record, which may be a larger one: with
    // spans 3 and 7, asking for 5 lands on 7 and gives nothing.
    return it != spans_.end() && it->record == record ? &*it : nullptr;
}

const record_span& record_spans::at(std::int32_t record) const {
    const record_span* span = find(record);
    if (span == nullptr) throw std::out_of_range("no block of record " + std::to_string(record));
    return *span;
}

namespace {

// One pass over a run file in its steps: each line after the header ends the
// open block, goes on with it, or starts the next record's block.
class run_file_scan {
  public:
    run_file_scan(int fd, file_index& index, scan_listener& listener, int& read_error)
        : index_(index), listener_(listener), read_error_(read_error) {
        read_error_ = 0;
        reader_.attach(fd, true, 0);
        // The bytes pass by anyway: the file's hash costs no second read.
        reader_.watch(
            [](void* context, const char* bytes, std::size_t size) {
                static_cast<content_hash*>(context)->add(bytes, size);
            },
            &hash_);
    }

    scan_end run() {
        std::string_view raw;
        index_.has_header = next(raw);
        scan_end end = scan_end::whole;
        while (!failed_) {
            const std::int64_t start = reader_.position();
            if (!next(raw)) break;
            ++line_;
            const std::int64_t after = reader_.position();
            // A stop leaves before take_line, so the line just read is not indexed and the open
            // block keeps an end_offset of 0.
            if (after - reported_ >= (1 << 20) && !report()) {
                end = scan_end::stopped;
                break;
            }
            take_line(raw, start, after);
        }
        return finish(end);
    }

  private:
    bool next(std::string_view& line) {
        switch (reader_.next(line)) {
            case textio::line_reader::status::record:
                return true;
            case textio::line_reader::status::error:
                // Taken at once, before another call can change errno.
                read_error_ = errno;
                failed_ = true;
                return false;
            case textio::line_reader::status::end_of_file:
                return false;
        }
        return false;
    }

    bool report() {
        const std::int64_t at = reader_.position();
        const bool go_on = listener_.progress(at - reported_, at);
        reported_ = at;
        return go_on;
    }

    // A line that starts at `start` and ends before `after`.
    void take_line(std::string_view raw, std::int64_t start, std::int64_t after) {
        std::int32_t gpt = 0;
        const std::string_view columns = textio::cook_prefix(raw, app::kRecordColumns, scratch_);
        const bool numbered = app::read_record_number(columns, gpt);
        // A line without a number closes the block too. With 80-byte lines at 0, 80 and 160 for
        // records 5, 5 and 7, the last line gives record 5 the end 240, then falls through and
        // starts record 7 at 160: the two spans share that line.
        if (open_block_ != nullptr && (!numbered || gpt != open_block_->record)) {
            // This line ends the block and is read with it.
            if (handing_over_) listener_.block_line(raw);
            open_block_->end_offset = after;
            listener_.block_ends(*open_block_);
            open_block_ = nullptr;
            handing_over_ = false;
        }
        if (!numbered) {
            // line_ is at least 2 here, so 0 can stand for no bad line, and later bad lines leave
            // the first in place.
            if (index_.first_bad_line == 0) {
                index_.first_bad_line = line_;
                index_.first_bad_columns.assign(columns);
            }
            return;
        }
        if (open_block_ != nullptr) {  // the block goes on
            if (handing_over_) listener_.block_line(raw);
            return;
        }
        record_span* fresh = index_.blocks.add(gpt);
        // open_block_ stays null, so each further line of such a block comes back here and is
        // refused again.
        if (fresh == nullptr) return;  // a later block of a record met before
        fresh->start_offset = start;
        fresh->start_line = line_;
        open_block_ = fresh;
        handing_over_ = listener_.block_starts(*fresh, index_);
        if (handing_over_) listener_.block_line(raw);
    }

    scan_end finish(scan_end end) {
        if (failed_) end = scan_end::read_error;
        // Must come before blocks.finish(), whose sort could leave open_block_ on another record.
        // After a stop or a read error the block's end is unknown, so block_ends is not called.
        if (open_block_ != nullptr && end == scan_end::whole) {
            open_block_->end_offset = reader_.position();
            open_block_->reaches_end_of_file = true;
            listener_.block_ends(*open_block_);
        }
        index_.size = reader_.position();
        index_.blocks.finish();
        if (end == scan_end::whole) {
            index_.content_hash = hash_.text();
            // Reports the bytes since the last full megabyte; the answer no longer matters, as the
            // pass is over.
            report();
        }
        return end;
    }

    file_index& index_;
    scan_listener& listener_;
    int& read_error_;
    textio::line_reader reader_;
    content_hash hash_;
    std::string scratch_;
    bool failed_ = false;
    std::int64_t reported_ = 0;
    std::int64_t line_ = 1;
    record_span* open_block_ = nullptr;  // the block the previous line belonged to
    bool handing_over_ = false;          // the open block's lines go to the listener
};

}  // namespace

// The index is added to, not cleared: records already in it would be taken for met before, so it
// should come in fresh.
scan_end scan_run_file(int fd, file_index& index, scan_listener& listener, int& read_error) {
    run_file_scan scan(fd, index, listener, read_error);
    return scan.run();
}

}  // namespace calver::study
