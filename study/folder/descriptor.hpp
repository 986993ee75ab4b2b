#pragma once
// An open file descriptor owned by one object, closed with it, and the whole
// reads and writes the study makes through one.

#include <string>
#include <string_view>

namespace calver::study {

class descriptor {
  public:
    descriptor() = default;
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor();
    descriptor(descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    descriptor& operator=(descriptor&& other) noexcept;
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // Closes it now. False, with errno set, when the close reports an error:
    // for a file written through it, data that may not have reached the disk.
    bool close();

  private:
    int fd_ = -1;
};

// Writes all of `text`, however the system splits it; false with errno set.
bool write_whole(int fd, std::string_view text);

// Appends everything up to the end of the file to `text`; false with errno set.
bool read_whole(int fd, std::string& text);

}  // namespace calver::study
