#pragma once
// File names in the study's JSON files. A POSIX name may hold any bytes, but
// a JSON text is UTF-8 and strict readers refuse anything else: a name that
// is not UTF-8 is written for people with U+FFFD in place of each byte that
// does not belong, and byte for byte in hexadecimal beside it.

#include <optional>
#include <string>
#include <string_view>

namespace calver::study {

// Whether `text` is UTF-8 as Unicode defines it: no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text);

// `text` with U+FFFD in place of every byte that is not part of a valid
// UTF-8 sequence.
std::string readable_utf8(std::string_view text);

// Every byte as two lowercase hexadecimal digits.
std::string hex_bytes(std::string_view bytes);

// The bytes that hexadecimal digits (either case) stand for; nothing for an
// odd number of digits or any other character.
std::optional<std::string> bytes_of_hex(std::string_view hex);

}  // namespace calver::study
