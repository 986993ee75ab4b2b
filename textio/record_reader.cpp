/*
 * Cuts the bytes of a descriptor into records at line feeds and turns raw records into plain
 * columns. next() searches the buffer and calls fill() when it holds no complete line. The unread
 * bytes lie in [begin_, end_) and position_ is the file offset of begin_, so seek() only has to
 * empty the buffer. A record from next() points into that buffer and holds until the next call;
 * its tabs and carriage returns are left for cook_prefix() and cook_record().
 */
#include "textio/record_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace calver::textio {

void record_reader::attach(int fd, bool seekable, std::int64_t position) {
    fd_ = fd;
    seekable_ = seekable;
    if (buffer_.empty()) buffer_.resize(kBlockSize);
    seek(position);
}

void record_reader::detach() {
    fd_ = -1;
    begin_ = end_ = 0;
    eof_ = false;
}

void record_reader::seek(std::int64_t position) {
    position_ = position;
    begin_ = end_ = 0;
    eof_ = false;
}

bool record_reader::fill() {
    // Keep the partial record, drop what was consumed, grow for very long lines.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // At least half a block is free after this, so room is never zero and a read of 0 bytes can be
    // taken as the end of the file.
    if (buffer_.size() - end_ < kBlockSize / 2) buffer_.resize(buffer_.size() * 2);
    std::size_t room = buffer_.size() - end_;
    for (;;) {
        ssize_t got = seekable_ ? ::pread(fd_, buffer_.data() + end_, room,
                                          static_cast<off_t>(position_ + (end_ - begin_)))
                                : ::read(fd_, buffer_.data() + end_, room);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) eof_ = true;
        end_ += static_cast<std::size_t>(got);
        return true;
    }
}

record_reader::status record_reader::next(std::string_view& raw) {
    std::size_t searched = begin_;
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const void* lf = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
        if (lf != nullptr) {
            std::size_t length = static_cast<const char*>(lf) - start;
            raw = std::string_view(start, length);
            begin_ += length + 1;
            position_ += static_cast<std::int64_t>(length + 1);
            return status::record;
        }
        if (eof_) {
            if (end_ == begin_) return status::end_of_file;
            // A last line without a line feed is still a record.
            std::size_t length = end_ - begin_;
            raw = std::string_view(start, length);
            begin_ = end_;
            position_ += static_cast<std::int64_t>(length);
            return status::record;
        }
        std::size_t pending = end_ - begin_;
        if (!fill()) return status::error;
        // fill() may have moved the pending bytes to the front, so the offset is rebuilt from
        // begin_. Only the new bytes are searched.
        searched = begin_ + pending;
    }
}

namespace {

bool needs_cooking(std::string_view raw) {
    return std::memchr(raw.data(), '\r', raw.size()) != nullptr ||
           std::memchr(raw.data(), '\t', raw.size()) != nullptr;
}

}  // namespace

// The result points into raw when its first columns characters are plain, and into scratch
// otherwise, so both must outlive it.
std::string_view cook_prefix(std::string_view raw, std::size_t columns, std::string& scratch) {
    std::string_view head = raw.substr(0, columns);
    if (!needs_cooking(head)) return head;  // the usual case: plain characters
    scratch.clear();
    for (char c : raw) {
        if (scratch.size() >= columns) break;
        if (c == '\r') continue;
        if (c == '\t') {
            // A tab goes to the next multiple of 8: after 2 characters it adds 6 blanks, after 8
            // it adds 8.
            std::size_t to = (scratch.size() / 8 + 1) * 8;
            scratch.append(to - scratch.size(), ' ');
        } else {
            scratch.push_back(c);
        }
    }
    // The blanks of a tab can run past the last wanted column.
    if (scratch.size() > columns) scratch.resize(columns);
    return scratch;
}

std::string_view cook_record(std::string_view raw, std::string& scratch) {
    if (!needs_cooking(raw)) return raw;
    return cook_prefix(raw, std::string::npos, scratch);
}

}  // namespace calver::textio
