#pragma once
// Eight columns of a line at a time, each byte a lane of a 64-bit word (on a
// little-endian machine the first column is the lowest lane): the lane tests
// read the usual fixed-column numbers without a branch per byte. The tests
// are exact: no carry crosses from one byte into the next.

#include <bit>
#include <cstdint>
#include <cstring>

namespace calver::app::detail {

inline constexpr bool kLanesInColumnOrder = std::endian::native == std::endian::little;

using word = std::uint64_t;

inline constexpr word kOnes = 0x0101010101010101u;
inline constexpr word kHigh = 0x8080808080808080u;
inline constexpr word kLow7 = 0x7f7f7f7f7f7f7f7fu;
inline constexpr word kBlanks = kOnes * ' ';
inline constexpr word kZeros = kOnes * '0';

[[gnu::always_inline]] inline word load(const char* p) {
    word x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// 0x80 in each lane of x that holds a digit.
[[gnu::always_inline]] inline word digit_lanes(word x) {
    const word t = x ^ kZeros;
    return ~(((t & kLow7) + kOnes * (0x80 - 10)) | t) & kHigh;
}

// 0xff in each lane marked 0x80.
[[gnu::always_inline]] inline word widen(word lanes) {
    return (lanes - (lanes >> 7)) | lanes;
}

// The number of eight digit values, the first (lowest) lane the leading digit.
[[gnu::always_inline]] inline std::uint32_t eight_digits(word v) {
    v = (v * 10) + (v >> 8);
    v = (((v & 0x000000ff000000ffu) * (100 + (std::uint64_t{1000000} << 32))) +
         (((v >> 16) & 0x000000ff000000ffu) * (1 + (std::uint64_t{10000} << 32)))) >>
        32;
    return static_cast<std::uint32_t>(v);
}

// An integer field in the high lanes of x, the low lanes blank: blanks, then
// digits only (right-justified), or blanks alone.
[[gnu::always_inline]] inline bool integer_lanes(word x, std::int32_t& value) {
    const word digits = widen(digit_lanes(x));
    const word rest = ~digits;
    // The lanes before the digits, all blanks.
    if ((rest & (rest + 1)) != 0 || (x & rest) != (kBlanks & rest)) return false;
    value = static_cast<std::int32_t>(eight_digits((x ^ kZeros) & digits));
    return true;
}

}  // namespace calver::app::detail
