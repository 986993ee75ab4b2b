/*
 * Holds the slower half of the line reader, taken when the inline next() finds no line feed in the
 * buffer, and the cooking of raw lines. Unread bytes lie between begin_ and end_, and position_ is
 * the file offset of begin_. fill() adds bytes at the end and deliver() consumes them at the
 * front. attach() must come before the first read, since it allocates the buffer.
 */
#include "textio/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace calver::textio {

void line_reader::attach(int fd, bool seekable, std::int64_t position) {
    fd_ = fd;
    seekable_ = seekable;
    // A buffer from an earlier attach is used again, at the size it had grown to.
    if (!buffer_) {
        buffer_.reset(new char[kBlockSize]);
        capacity_ = kBlockSize;
    }
    seek(position);
}

void line_reader::detach() {
    fd_ = -1;
    begin_ = end_ = 0;
    eof_ = false;
}

// Discards buffered bytes even when the new position lies among them, and clears the end mark so
// that the file is asked again.
void line_reader::seek(std::int64_t position) {
    position_ = position;
    begin_ = end_ = 0;
    eof_ = false;
}

bool line_reader::fill() {
    // Keep the partial record, drop what was consumed, grow for very long lines.
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Growing here also keeps `room` above zero: a read of no bytes would return 0 and pass for
    // the end of the file.
    if (capacity_ - end_ < kBlockSize / 2) {  // a line longer than the block
        std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    std::size_t room = capacity_ - end_;
    for (;;) {
        // The offset is the first byte not yet buffered: position 1000 with 24 bytes pending reads
        // from 1024.
        ssize_t got = seekable_ ? ::pread(fd_, buffer_.get() + end_, room,
                                          static_cast<off_t>(position_ + (end_ - begin_)))
                                : ::read(fd_, buffer_.get() + end_, room);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) eof_ = true;
        if (watcher_ != nullptr && got > 0)
            watcher_(watcher_context_, buffer_.get() + end_, static_cast<std::size_t>(got));
        end_ += static_cast<std::size_t>(got);
        return true;
    }
}

line_reader::status line_reader::next_refilling(std::string_view& raw) {
    std::size_t searched = begin_;
    for (;;) {
        const void* lf = std::memchr(buffer_.get() + searched, '\n', end_ - searched);
        if (lf != nullptr) {
            return deliver(raw, static_cast<const char*>(lf) - (buffer_.get() + begin_), 1);
        }
        if (eof_) {
            // A file that ends in a line feed gets here with nothing pending and yields no extra
            // empty record.
            if (end_ == begin_) return status::end_of_file;
            return deliver(raw, end_ - begin_, 0);  // a last line without a line feed
        }
        std::size_t pending = end_ - begin_;
        if (!fill()) return status::error;
        // fill() may have moved the data, so the index is rebuilt from begin_; only the new bytes
        // are searched.
        searched = begin_ + pending;
    }
}

namespace {

bool needs_cooking(std::string_view raw) {
    if (raw.size() <= 16) {    // a few columns: a plain loop beats two library calls
        bool control = false;  // one comparison a byte: both lie below 0x0e
        for (char c : raw)
            control |= static_cast<unsigned char>(c) <= '\r';
        if (!control) return false;
        for (char c : raw)
            if (c == '\r' || c == '\t') return true;
        return false;
    }
    return std::memchr(raw.data(), '\r', raw.size()) != nullptr ||
           std::memchr(raw.data(), '\t', raw.size()) != nullptr;
}

}  // namespace

std::string_view detail::cook_prefix_in_full(std::string_view raw, std::size_t columns,
                                             std::string& scratch) {
    std::string_view head = raw.substr(0, columns);
    if (!needs_cooking(head)) return head;  // the usual case: plain characters
    scratch.clear();
    // Walks all of `raw`, not `head`, because a dropped carriage return lets later characters move
    // up: "a\rbc" cut to 2 columns is "ab".
    for (char c : raw) {
        if (scratch.size() >= columns) break;
        if (c == '\r') continue;
        if (c == '\t') {
            // From 3 characters a tab goes to 8, from 8 to 16.
            std::size_t to = (scratch.size() / 8 + 1) * 8;
            scratch.append(to - scratch.size(), ' ');
        } else {
            scratch.push_back(c);
        }
    }
    // A tab can overshoot the requested columns.
    if (scratch.size() > columns) scratch.resize(columns);
    return scratch;
}

std::string_view cook_record(std::string_view raw, std::string& scratch) {
    if (!needs_cooking(raw)) return raw;
    return detail::cook_prefix_in_full(raw, std::string::npos, scratch);
}

}  // namespace calver::textio
