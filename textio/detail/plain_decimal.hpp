#pragma once
// The shape every table field has: blanks, an optional sign, digits with at
// most one point, blanks. Scanned once here for the real field's one-pass
// reading and for the study's reading of whole thousandths.

#include <cstdint>
#include <string_view>

namespace calver::textio::detail {

struct plain_decimal {
    bool negative = false;
    std::uint64_t mantissa = 0;  // all digits, the point left out; only valid up to 19 digits
    int digits = 0;
    int fraction_digits = 0;  // digits after the point
    bool point = false;
};

// False for any other shape, and for a field of blanks only.
inline bool scan_plain_decimal(std::string_view field, plain_decimal& d) {
    const char* c = field.data();
    const char* const end = c + field.size();
    while (c < end && *c == ' ')
        ++c;
    if (c == end) return false;
    d = plain_decimal{};
    d.negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    for (; c < end; ++c) {
        const unsigned digit = static_cast<unsigned char>(*c) - static_cast<unsigned>('0');
        if (digit <= 9) {
            d.mantissa = d.mantissa * 10 + digit;
            ++d.digits;
            d.fraction_digits += d.point ? 1 : 0;
        } else if (*c == '.' && !d.point) {
            d.point = true;
        } else {
            break;
        }
    }
    while (c < end && *c == ' ')
        ++c;
    return c == end;
}

}  // namespace calver::textio::detail
