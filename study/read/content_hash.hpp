#pragma once
// A hash of a run file's whole content (XXH3, 64 bits), kept in the study's
// record of its inputs: it tells a file copied without its times, or touched,
// from one whose bytes changed, and is the study's provenance.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace calver::study {

// The prefix of every XXH3 text the study keeps (content and span checksums).
inline constexpr std::string_view kXxh3Prefix = "xxh3_64:";

class content_hash {
  public:
    content_hash();
    ~content_hash();
    content_hash(const content_hash&) = delete;
    content_hash& operator=(const content_hash&) = delete;

    void add(const char* bytes, std::size_t size);
    // "xxh3_64:" and 16 hexadecimal digits, of the bytes added so far.
    std::string text() const;

  private:
    struct state;
    std::unique_ptr<state> state_;
};

// The hash of the whole file open as `fd`, read from its start; 0, or the
// system's error number when it cannot be read.
int hash_whole_file(int fd, std::string& text);

}  // namespace calver::study
