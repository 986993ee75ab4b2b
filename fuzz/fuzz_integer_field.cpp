// Fuzzes the integer field (iW). The first four bytes, when present, are an
// integer to write in every width from 1 to 12; the next byte picks a width W;
// the rest is the text of a field to read, compared with an independent reading
// of the same rules and then written back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "field_checks.hpp"
#include "textio/fields.hpp"

namespace {

using calver::fuzz::require;

// The rules, read directly: blanks anywhere are ignored, an empty field is 0,
// then an optional sign and decimal digits only, within 32 bits.
bool reference_integer(std::string_view field, std::int32_t& value) {
    std::string kept;
    for (char c : field)
        if (c != ' ') kept.push_back(c);
    std::size_t i = 0;
    bool negative = false;
    if (i < kept.size() && (kept[i] == '+' || kept[i] == '-')) negative = kept[i++] == '-';
    std::int64_t magnitude = 0;
    for (; i < kept.size(); ++i) {
        if (kept[i] < '0' || kept[i] > '9') return false;
        magnitude = magnitude * 10 + (kept[i] - '0');
        if (magnitude > (std::int64_t{1} << 31)) return false;
    }
    std::int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value > INT32_MAX) return false;
    value = static_cast<std::int32_t>(signed_value);
    return true;
}

void check_field_text(std::string_view text, int width) {
    // An exact-size copy, so that a read past the field is reported.
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    std::string_view field(copy.get(), text.size());

    std::int32_t value = 0, expected = 0;
    bool ok = calver::textio::parse_integer_field(field, value);
    bool expected_ok = reference_integer(field, expected);
    require(ok == expected_ok, "an integer field is accepted exactly by its rules", field);
    if (ok) {
        require(value == expected, "an integer field reads the value its rules give", field);
        calver::fuzz::check_integer_round_trip(value, width);
    }

    // The first W columns of a record, as the record scan reads them.
    std::string_view columns = field.substr(0, static_cast<std::size_t>(width));
    if (std::size_t comma = columns.find(','); comma != std::string_view::npos) {
        columns = columns.substr(0, comma);
    }
    std::int32_t scanned = 0, direct = 0;
    bool scan_ok = calver::textio::parse_integer_columns(field, width, scanned);
    bool direct_ok = calver::textio::parse_integer_field(columns, direct);
    require(scan_ok == direct_ok && (!scan_ok || scanned == direct),
            "reading the first W columns of a record is an iW field", field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 4) {
        std::int32_t value;
        std::memcpy(&value, data, sizeof value);
        for (int width = 1; width <= 12; ++width)
            calver::fuzz::check_integer_round_trip(value, width);
    }
    if (size < 5) return 0;
    int width = 1 + data[4] % 12;
    check_field_text(std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5), width);
    return 0;
}
