/*
 * One pass over a run file groups neighbouring lines with the same record number into blocks and
 * keeps the first block of each record. scan_run_file enters each new block in the block_table,
 * hands its lines to the listener if it wants them, and hashes the bytes on the way. The table is
 * sorted once at the end of the pass, and lookups rely on that order.
 */
#include "study/record_index.hpp"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "app/run_file_line.hpp"
#include "study/content_hash.hpp"
#include "textio/line_reader.hpp"

namespace calver::study {

// Gives a new span for a record not met before, and null for a repeated one, so that the first
// block wins.
block_span* block_table::add(std::int32_t record) {
    if (record >= 0 && record < kBitmapRecords) {
        if (met_.empty()) met_.assign(kBitmapRecords / 64 + 1, 0);
        // Record 130, for example, is bit 2 of word 2. Numbers outside the bitmap's range go to
        // the set instead.
        std::uint64_t& word = met_[static_cast<std::size_t>(record) / 64];
        const std::uint64_t bit = std::uint64_t{1} << (record % 64);
        if ((word & bit) != 0) return nullptr;
        word |= bit;
    } else if (!met_below_.insert(record).second) {
        return nullptr;
    }
    // Files already in record order skip the sort in finish.
    if (!spans_.empty() && spans_.back().record > record) ascending_ = false;
    spans_.emplace_back();
    spans_.back().record = record;
    return &spans_.back();
}

void block_table::finish() {
    if (!ascending_) {
        std::sort(spans_.begin(), spans_.end(),
                  [](const block_span& a, const block_span& b) { return a.record < b.record; });
        ascending_ = true;
    }
}

// A binary search, so finish must have run if records were added out of order.
const block_span* block_table::find(std::int32_t record) const {
    auto it = std::lower_bound(
        spans_.begin(), spans_.end(), record,
        [](const block_span& span, std::int32_t value) { return span.record < value; });
    return it != spans_.end() && it->record == record ? &*it : nullptr;
}

const block_span& block_table::at(std::int32_t record) const {
    const block_span* span = find(record);
    if (span == nullptr) throw std::out_of_range("no block of record " + std::to_string(record));
    return *span;
}

scan_end scan_run_file(int fd, file_index& index, scan_listener& listener, int& read_error) {
    read_error = 0;
    textio::line_reader reader;
    reader.attach(fd, true, 0);
    // The bytes pass by anyway: the file's hash costs no second read.
    content_hash hash;
    reader.watch([](void* context, const char* bytes,
                    std::size_t size) { static_cast<content_hash*>(context)->add(bytes, size); },
                 &hash);
    std::string scratch;
    std::string_view raw;
    bool failed = false;
    // Both an error and the end of the file give false; `failed` tells them apart afterwards.
    auto next = [&](std::string_view& line) {
        switch (reader.next(line)) {
            case textio::line_reader::status::record:
                return true;
            case textio::line_reader::status::error:
                read_error = errno;
                failed = true;
                return false;
            case textio::line_reader::status::end_of_file:
                return false;
        }
        return false;
    };

    std::int64_t reported = 0;
    auto report = [&] {
        const std::int64_t at = reader.position();
        const bool go_on = listener.progress(at - reported, at);
        reported = at;
        return go_on;
    };

    index.has_header = next(raw);
    std::int64_t line = 1;
    block_span* open_block = nullptr;  // the block the previous line belonged to
    bool handing_over = false;         // the open block's lines go to the listener
    scan_end end = scan_end::whole;
    while (!failed) {
        // Taken before the line is read, so it is the offset of the line's first byte.
        const std::int64_t start = reader.position();
        if (!next(raw)) break;
        ++line;
        const std::int64_t after = reader.position();
        // A stop here leaves an open block without its end offset, and the listener gets no
        // block_ends for it.
        if (after - reported >= (1 << 20) && !report()) {
            end = scan_end::stopped;
            break;
        }
        std::int32_t gpt = 0;
        const std::string_view columns = textio::cook_prefix(raw, app::kRecordColumns, scratch);
        const bool numbered = app::read_record_number(columns, gpt);
        // The line that ends a block may also start the next one. For records 5, 5, 7 the first
        // line of 7 closes the block of 5, whose end offset lies past that line, and then falls
        // through to open the block of 7, so the two spans share it.
        if (open_block != nullptr && (!numbered || gpt != open_block->record)) {
            // This line ends the block and is read with it.
            if (handing_over) listener.block_line(raw);
            open_block->end_offset = after;
            listener.block_ends(*open_block);
            open_block = nullptr;
            handing_over = false;
        }
        if (!numbered) {
            if (index.first_bad_line == 0) {
                index.first_bad_line = line;
                index.first_bad_columns.assign(columns);
            }
            continue;
        }
        if (open_block != nullptr) {  // the block goes on
            if (handing_over) listener.block_line(raw);
            continue;
        }
        // No block is open at this point, so no pointer from an earlier add is still in use when
        // the table grows.
        block_span* fresh = index.blocks.add(gpt);
        if (fresh == nullptr) continue;  // a later block of a record met before
        block_span& span = *fresh;
        span.start_offset = start;
        span.start_line = line;
        open_block = &span;
        handing_over = listener.block_starts(span, index);
        if (handing_over) listener.block_line(raw);
    }
    if (failed) end = scan_end::read_error;
    // Only a pass that met the real end of the file may close the last block this way; after an
    // error or a stop its extent is unknown.
    if (open_block != nullptr && end == scan_end::whole) {
        open_block->end_offset = reader.position();
        open_block->reaches_end_of_file = true;
        listener.block_ends(*open_block);
    }
    index.size = reader.position();
    index.blocks.finish();
    // A hash of part of the content would not identify the file, so it is kept for a whole pass
    // only. The last report passes on the bytes since the previous one, and its answer no longer
    // matters.
    if (end == scan_end::whole) {
        index.content_hash = hash.text();
        report();
    }
    return end;
}

}  // namespace calver::study
