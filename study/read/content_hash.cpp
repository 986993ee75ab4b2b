/*
 * Streams bytes through one XXH3 state and renders the digest as prefixed text; hash_whole_file
 * feeds it a file in pieces of 1 MiB, so memory use does not grow with the file.
 */
#include "study/read/content_hash.hpp"

#include <unistd.h>
#include <xxhash.h>
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include <cerrno>
#include <cstdio>
#include <vector>

namespace calver::study {

struct content_hash::state {
    XXH3_state_t* hash = XXH3_createState();
    ~state() { XXH3_freeState(hash); }
};

content_hash::content_hash() : state_(std::make_unique<state>()) {
    if (state_->hash == nullptr) throw std::bad_alloc();
    XXH3_64bits_reset(state_->hash);
}

// Defaulted here because unique_ptr needs the complete state type to delete it.
content_hash::~content_hash() = default;

void content_hash::add(const char* bytes, std::size_t size) {
#if defined(__x86_64__)
    // Every byte of every run file passes here: the library picks the widest
    // vector unit of the processor at run time (the hash is the same).
    XXH3_64bits_update_dispatch(state_->hash, bytes, size);
#else
    XXH3_64bits_update(state_->hash, bytes, size);
#endif
}

std::string content_hash::text() const {
    // Sixteen digits and the closing NUL; zero padding keeps the width fixed, so a digest of 0xab
    // ends in "00000000000000ab".
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(XXH3_64bits_digest(state_->hash)));
    return std::string(kXxh3Prefix) + digits;
}

int hash_whole_file(int fd, std::string& text) {
    content_hash hash;
    std::vector<char> chunk(std::size_t{1} << 20);
    off_t at = 0;
    for (;;) {
        // pread takes its own offset, so the descriptor's position neither matters nor moves.
        const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        hash.add(chunk.data(), static_cast<std::size_t>(n));
        at += n;
    }
    text = hash.text();
    return 0;
}

}  // namespace calver::study
