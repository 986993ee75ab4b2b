/*
 * Holds the state of the one console that the process has. Output gathers in a pending buffer,
 * without its carriage returns, until console_show writes it out in one go. console_read shows
 * that buffer first, so a prompt is visible before the wait for a typed line, and both functions
 * keep track of whether the cursor stands at the start of a line.
 */
#include "textio/console.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/record_reader.hpp"

namespace calver::textio::detail {
namespace {

struct console_state {
    std::string pending;
    bool at_line_start = true;
    bool reader_attached = false;
    record_reader reader;
    std::string scratch;
};

console_state& state() {
    static console_state s;
    return s;
}

}  // namespace

int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;  // no progress: do not spin
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

void console_append(std::string_view chars, bool line_end) {
    auto& s = state();
    if (std::memchr(chars.data(), '\r', chars.size()) == nullptr) {
        s.pending.append(chars);
    } else {
        for (char c : chars)
            if (c != '\r') s.pending.push_back(c);
    }
    if (line_end) s.pending.push_back('\n');
}

int console_show() {
    auto& s = state();
    if (s.pending.empty()) return 0;
    // Must come before the clear, and needs the check above, because back() on an empty string is
    // undefined.
    s.at_line_start = s.pending.back() == '\n';
    int err = write_all(STDOUT_FILENO, s.pending.data(), s.pending.size());
    // Cleared after a failed write as well, so the same text is not sent again by the next call.
    s.pending.clear();
    return err;
}

bool console_read(std::string_view& line, int& error_number) {
    auto& s = state();
    if (int err = console_show(); err != 0) {
        error_number = err;
        return false;
    }
    if (!s.reader_attached) {
        s.reader.attach(STDIN_FILENO, false, 0);
        s.reader_attached = true;
    }
    std::string_view raw;
    // Zero together with a false return means the end of input, so an older error must not remain
    // here.
    error_number = 0;
    switch (s.reader.next(raw)) {
        case record_reader::status::record:
            line = cook_record(raw, s.scratch);
            s.at_line_start = true;
            return true;
        case record_reader::status::error:
            error_number = errno;
            return false;
        case record_reader::status::end_of_file:
            return false;
    }
    return false;
}

bool console_at_line_start() {
    return state().at_line_start;
}

}  // namespace calver::textio::detail
