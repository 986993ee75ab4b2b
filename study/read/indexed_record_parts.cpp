/*
 * Turns a file's index entry for a record into a record_part and reads the rows behind it on
 * demand. start() chooses the record; the first block() call for a file then reads and parses its
 * byte span, and later calls reuse the result.
 */
#include "study/read/indexed_record_parts.hpp"

#include <unistd.h>

#include <cerrno>

#include "app/phases.hpp"
#include "textio/statements.hpp"

namespace calver::study {

record_part indexed_part(const file_index& index, std::int32_t record) {
    record_part block;
    const record_span* found = index.blocks.find(record);
    block.present = found != nullptr;
    if (block.present) {
        block.start_line = found->start_line;
        block.reaches_end_of_file = found->reaches_end_of_file;
    }
    if (index.first_bad_line != 0 && (!block.present || index.first_bad_line < block.start_line)) {
        block.bad_line = index.first_bad_line;
        block.bad_columns = index.first_bad_columns;
    }
    return block;
}

indexed_record_parts::indexed_record_parts(std::vector<const file_index*> indexes,
                                           std::vector<int> descriptors)
    : indexes_(std::move(indexes)),
      descriptors_(std::move(descriptors)),
      parsed_(indexes_.size()),
      read_(indexes_.size(), false) {}

void indexed_record_parts::start(std::int32_t record) {
    record_ = record;
    // Without this reset, block() would hand out the previous record's rows.
    read_.assign(indexes_.size(), false);
}

record_part indexed_record_parts::block(std::size_t file) {
    record_part block = indexed_part(*indexes_[file], record_);
    if (!block.present || block.bad_line != 0) return block;
    if (!read_[file]) {
        const record_span& span = indexes_[file]->blocks.at(record_);
        const auto size = static_cast<std::size_t>(span.end_offset - span.start_offset);
        bytes_.resize(size);
        std::size_t got = 0;
        // pread may return fewer bytes than asked for, so the span is filled piece by piece.
        while (got < size) {
            const ssize_t n =
                ::pread(descriptors_[file], bytes_.data() + got, size - got,
                        static_cast<off_t>(span.start_offset + static_cast<std::int64_t>(got)));
            if (n < 0 && errno == EINTR) continue;
            // A return of 0 means the file ends before the indexed span does; errno is not set
            // then, so EIO is reported.
            if (n <= 0) textio::io_system_failure(n < 0 ? errno : EIO, "READ", app::kWorkUnit);
            got += static_cast<std::size_t>(n);
        }
        read_record_rows(bytes_, record_, span.start_line, parser_, parsed_[file]);
        read_[file] = true;
    }
    // Points into parsed_, whose slot the next record's read reuses.
    block.parsed = &parsed_[file];
    return block;
}

}  // namespace calver::study
