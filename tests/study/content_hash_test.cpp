// The content hash of a run file is the XXH3 (64 bits) of its bytes however
// they arrive (in pieces of any size, as a pass hands them over) and whatever
// vector unit the hashing picks: the kept hashes of earlier studies must
// still match their files.

#include "study/read/content_hash.hpp"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace calver::study {
namespace {

std::string one_shot(const std::vector<char>& bytes) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(XXH3_64bits(bytes.data(), bytes.size())));
    return std::string(kXxh3Prefix) + digits;
}

TEST(ContentHash, IsTheXxh3OfTheBytesInPiecesOfAnySize) {
    std::mt19937 random(20261218);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{128},
                             std::size_t{129}, std::size_t{240}, std::size_t{241},
                             std::size_t{1024}, std::size_t{1025}, (std::size_t{3} << 20) + 17}) {
        std::vector<char> bytes(size);
        for (char& c : bytes)
            c = static_cast<char>(random());
        const std::string want = one_shot(bytes);
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64},
                                  std::size_t{1000}, std::size_t{1} << 20, size + 1}) {
            if (piece == 1 && size > 4096) continue;  // byte by byte only for the small ones
            content_hash hash;
            for (std::size_t at = 0; at < size; at += piece)
                hash.add(bytes.data() + at, std::min(piece, size - at));
            EXPECT_EQ(hash.text(), want) << size << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace calver::study
