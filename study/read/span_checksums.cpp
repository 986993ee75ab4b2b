/*
 * Two positioned reads, one from the start of a file and one ending at its stated size, are each
 * turned into a checksum text of the chosen kind. The prefix of a kept checksum selects the kind,
 * so that a new one can be compared with it as text.
 */
#include "study/read/span_checksums.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "study/read/content_hash.hpp"

namespace calver::study {
namespace {

constexpr std::int64_t kChecksumSpan = 64 * 1024;
constexpr std::string_view kFnvPrefix = "fnv1a64:";

// FNV-1a over 64 bits, as studies made before XXH3 kept it.
std::string fnv1a64(const unsigned char* data, std::size_t size) {
    // An empty input leaves this starting value as the hash. The exclusive-or comes before the
    // multiplication; the other order would give plain FNV-1 and match no kept checksum.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    char text[32];
    // Zero padding keeps the text at 24 characters, which fits the buffer with its final null.
    std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string checksum(checksum_kind kind, const std::vector<unsigned char>& bytes) {
    if (kind == checksum_kind::fnv1a64) return fnv1a64(bytes.data(), bytes.size());
    content_hash hash;
    hash.add(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return hash.text();
}

// The size of `bytes` on entry is the length asked for; on success it becomes the length read.
int read_span(int fd, std::int64_t offset, std::vector<unsigned char>& bytes) {
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                            static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;  // shorter than it was a moment ago: what is there counts
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return 0;
}

}  // namespace

std::optional<checksum_kind> kind_of_checksum(std::string_view checksum) {
    if (checksum.substr(0, kXxh3Prefix.size()) == kXxh3Prefix) return checksum_kind::xxh3;
    if (checksum.substr(0, kFnvPrefix.size()) == kFnvPrefix) return checksum_kind::fnv1a64;
    return std::nullopt;
}

int span_checksums(int fd, std::int64_t size, checksum_kind kind, std::string& head,
                   std::string& tail) {
    // With 100000 bytes the span is 65536 and the tail starts at 34464, so the two overlap; with
    // 1000 bytes both cover the whole file.
    const auto span = static_cast<std::size_t>(std::min(kChecksumSpan, size));
    std::vector<unsigned char> bytes(span);
    if (int error = read_span(fd, 0, bytes); error != 0) return error;
    head = checksum(kind, bytes);
    // The first read may have shortened the buffer.
    bytes.resize(span);
    if (int error = read_span(fd, size - static_cast<std::int64_t>(span), bytes); error != 0)
        return error;
    tail = checksum(kind, bytes);
    return 0;
}

}  // namespace calver::study
