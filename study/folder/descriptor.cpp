/*
 * Closes a descriptor exactly once across moves and early closes, and repeats reads and writes
 * that a signal interrupts or the system cuts short.
 */
#include "study/folder/descriptor.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace calver::study {

descriptor::~descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

descriptor& descriptor::operator=(descriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool descriptor::close() {
    // Cleared before the close, so that the destructor never closes the same number again, even
    // after an error.
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
}

bool write_whole(int fd, std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so callers get EIO to report.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_whole(int fd, std::string& text) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace calver::study
