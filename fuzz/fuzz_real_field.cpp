// Fuzzes the real field (fW.D). The first four bytes, when present, are the bits
// of a float to write in the program's f7.3 and f8.3 and in an fW.D picked by
// the next two bytes; the rest is the text of a field to read, compared with an
// independent reading of the same rules.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "field_checks.hpp"
#include "textio/real_field.hpp"

namespace {

using calver::fuzz::require;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Unlike strchr, never matches a NUL byte of the field.
bool is_one_of(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

// The rules, read directly: blanks removed, INF/NaN by their first letter, else
// digits with at most one point, then at most one exponent (a letter E or D with
// an optional sign, or a sign alone) and its digits; without a point the last D
// mantissa digits are decimals. The value is taken with strtof, correctly
// rounded, so the field's own double arithmetic may differ by one float step.
bool reference_real(std::string_view field, int decimals, float& value, bool& special) {
    std::string kept;
    for (char c : field)
        if (c != ' ') kept.push_back(c);
    special = false;
    std::size_t i = 0;
    bool negative = false;
    if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) negative = kept[i++] == '-';
    if (i < kept.size() && is_one_of(kept[i], "IiNn")) {
        special = true;
        value = (kept[i] == 'I' || kept[i] == 'i') ? INFINITY : NAN;
        if (negative) value = -value;
        return true;
    }
    std::string digits;
    int fraction_digits = 0;
    bool point = false;
    for (; i < kept.size(); ++i) {
        if (is_digit(kept[i])) {
            digits.push_back(kept[i]);
            if (point) ++fraction_digits;
        } else if (kept[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    long exponent = 0;
    if (i < kept.size()) {
        bool exponent_negative = false;
        if (is_one_of(kept[i], "EeDd")) {
            ++i;
            if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) {
                exponent_negative = kept[i++] == '-';
            }
        } else if (kept[i] == '+' || kept[i] == '-') {
            exponent_negative = kept[i++] == '-';
        } else {
            return false;
        }
        for (; i < kept.size(); ++i) {
            if (!is_digit(kept[i])) return false;
            if (exponent < 100000) exponent = exponent * 10 + (kept[i] - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    long scale = exponent - (point ? fraction_digits : decimals);
    std::string number = (digits.empty() ? "0" : digits) + "e" + std::to_string(scale);
    float magnitude = std::strtof(number.c_str(), nullptr);
    value = negative ? -magnitude : magnitude;
    return true;
}

bool same_or_next_float(float actual, float expected) {
    if (actual == expected) return true;
    return actual == std::nextafter(expected, INFINITY) ||
           actual == std::nextafter(expected, -INFINITY);
}

void check_field_text(std::string_view text, int decimals) {
    // An exact-size copy, so that a read past the field is reported.
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    std::string_view field(copy.get(), text.size());

    float value = 0, expected = 0;
    bool special = false;
    bool ok = calver::textio::parse_real_field(field, decimals, value);
    bool expected_ok = reference_real(field, decimals, expected, special);
    require(ok == expected_ok, "a real field is accepted exactly by its rules", field);
    if (!ok) return;
    if (special || std::isnan(expected)) {
        require(std::isnan(value) == std::isnan(expected) &&
                    std::signbit(value) == std::signbit(expected) &&
                    (std::isnan(value) || value == expected),
                "INF and NaN read with their sign", field);
    } else {
        require(
            std::signbit(value) == std::signbit(expected) && same_or_next_float(value, expected),
            "a real field reads the value its rules give, to one float step", field);
    }
    calver::fuzz::check_real_round_trip(value, 8, 3);
    calver::fuzz::check_real_round_trip(value, 7, 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    float value;
    std::memcpy(&value, data, sizeof value);
    for (int width : {7, 8}) {
        calver::fuzz::check_format_real(value, width, 3);
        calver::fuzz::check_real_round_trip(value, width, 3);
    }
    if (size < 6) return 0;
    int width = 1 + data[4] % 24;
    int decimals = data[5] % 10;
    calver::fuzz::check_format_real(value, width, decimals);

    std::string_view text(reinterpret_cast<const char*>(data) + 6, size - 6);
    check_field_text(text, 3);
    if (decimals != 3) check_field_text(text, decimals);
    return 0;
}
