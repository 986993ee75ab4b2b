#include "textio/fields.hpp"

#include <cstring>

namespace calver::textio {

void format_integer(std::int32_t value, int width, char* out) {
    char digits[12];
    int n = 0;
    // Work on the magnitude as unsigned so that the most negative value is safe.
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[n++] = '-';
    if (n > width) {
        std::memset(out, '*', static_cast<std::size_t>(width));
        return;
    }
    int pad = width - n;
    std::memset(out, ' ', static_cast<std::size_t>(pad));
    for (int i = 0; i < n; ++i)
        out[pad + i] = digits[n - 1 - i];
}

bool parse_integer_field(std::string_view field, std::int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = field.size();
    // The usual field, blanks then at most nine digits, cannot overflow: read it
    // in one pass. Anything else takes the general reading below.
    while (i < n && field[i] == ' ')
        ++i;
    const std::size_t digits_end = i + 9 < n ? i + 9 : n;
    std::int32_t quick = 0;
    while (i < digits_end && static_cast<unsigned>(field[i] - '0') <= 9)
        quick = quick * 10 + (field[i++] - '0');
    if (i == n) {
        value = quick;
        return true;
    }
    i = 0;
    auto skip_blanks = [&] {
        while (i < n && field[i] == ' ')
            ++i;
    };
    skip_blanks();
    bool negative = false;
    if (i < n && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    std::uint64_t magnitude = 0;
    for (; i < n; ++i) {
        char c = field[i];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        if (magnitude > 2147483648u) return false;
    }
    if (!negative && magnitude > 2147483647u) return false;
    value = negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

bool parse_integer_columns(std::string_view record, int width, std::int32_t& value) {
    std::string_view field = record.substr(0, static_cast<std::size_t>(width));
    // The record scan's usual case, blanks and at most nine digits in any
    // order of blanks (which a field ignores): one pass over the columns.
    if (field.size() <= 9) {
        std::int32_t quick = 0;
        bool plain = true;
        for (char c : field) {
            const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
            if (digit <= 9) {
                quick = quick * 10 + static_cast<std::int32_t>(digit);
            } else if (c != ' ') {
                plain = false;
                break;
            }
        }
        if (plain) {
            value = quick;
            return true;
        }
    }
    if (auto comma = field.find(','); comma != std::string_view::npos)
        field = field.substr(0, comma);
    return parse_integer_field(field, value);
}

}  // namespace calver::textio
