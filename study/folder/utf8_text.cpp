/*
 * Checks and repairs UTF-8 text, and turns bytes into hexadecimal digits and back. One helper
 * judges the sequence at a given position, and both the check and the repair advance by the length
 * it returns, so they agree on what is valid. The hexadecimal pair doesn't depend on it: any bytes
 * can be encoded, and decoding the digits gives the same bytes again.
 */
#include "study/folder/utf8_text.hpp"

namespace calver::study {
namespace {

// The length of the valid UTF-8 sequence that starts at `at`; 0 when none
// does. The ranges of the second byte rule out overlong forms, surrogates
// and code points past U+10FFFF.
std::size_t sequence_length(std::string_view text, std::size_t at) {
    // Plain char may be signed; without the cast a byte such as 0xc3 would be negative and fail
    // the range tests below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut off by the end of the text is refused before
    // its second byte is read.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    return length;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequence_length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string readable_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequence_length(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            // Only the one byte is skipped and the next is judged afresh: E2 82 41 gives two
            // U+FFFD and then "A".
            ++at;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string hex_bytes(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

std::optional<std::string> bytes_of_hex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit_value(hex[i]), low = digit_value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "c3" this is 12 * 16 + 3 = 195, the byte 0xc3.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

}  // namespace calver::study
