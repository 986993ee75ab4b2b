/*
 * Collects the text of console output statements in a buffer, writes it out in one go, and reads
 * typed lines through a line reader. console_append only adds to the buffer; console_show sends
 * and empties it. console_read calls console_show first, so that a prompt still waiting in the
 * buffer appears before the read blocks. Both directions update at_line_start.
 */
#include "textio/detail/console.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/detail/run_data.hpp"
#include "textio/line_reader.hpp"

namespace calver::textio::detail {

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

void console_append(console_state& s, std::string_view chars, bool line_end) {
    if (std::memchr(chars.data(), '\r', chars.size()) == nullptr) {
        s.pending.append(chars);
    } else {
        for (char c : chars)
            if (c != '\r') s.pending.push_back(c);
    }
    if (line_end) s.pending.push_back('\n');
}

int console_show(console_state& s) {
    if (s.pending.empty()) return 0;
    // Taken before the clear below; an empty buffer has already returned and leaves the flag
    // unchanged.
    s.at_line_start = s.pending.back() == '\n';
    int err = write_all(s.output, s.pending.data(), s.pending.size());
    // Cleared after a failed write too, so the next call does not send this text again.
    s.pending.clear();
    return err;
}

bool console_read(console_state& s, std::string_view& line, int& error_number) {
    if (int err = console_show(s); err != 0) {
        error_number = err;
        return false;
    }
    // Attached once only: a second attach would drop typed lines already buffered.
    if (!s.reader_attached) {
        s.reader.attach(s.input, false, 0);
        s.reader_attached = true;
    }
    std::string_view raw;
    error_number = 0;
    switch (s.reader.next(raw)) {
        case line_reader::status::record:
            line = cook_record(raw, s.scratch);
            s.at_line_start = true;
            return true;
        case line_reader::status::error:
            error_number = errno;
            return false;
        case line_reader::status::end_of_file:
            return false;
    }
    return false;
}

bool console_at_line_start(const console_state& s) {
    return s.at_line_start;
}

}  // namespace calver::textio::detail
