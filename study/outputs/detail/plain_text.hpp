#pragma once
// Small readings of plain text that the study's own files and arguments share:
// the lines of a file, the fields of a line, a number, a whole integer, a name
// in lower case.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calver::study::detail {

// Calls `take` with each line of `text`, without its "\n" or a "\r" before
// it. Spreadsheets save text with a byte order mark first; it is no part of
// the first line.
template <typename Take>
void for_each_line(std::string_view text, Take&& take) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        take(line);
    }
}

// The fields of a line, separated by blanks and tabs. With `commas`, also by
// one comma with blanks around it, and nothing when a comma leaves a field
// empty; without, a comma is part of its field.
inline std::optional<std::vector<std::string_view>> fields_of(std::string_view line, bool commas) {
    std::vector<std::string_view> fields;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    bool after_comma = false;
    while (true) {
        while (at < line.size() && blank(line[at]))
            ++at;
        if (at == line.size()) {
            if (after_comma) return std::nullopt;
            return fields;
        }
        if (commas && line[at] == ',') {
            if (fields.empty() || after_comma) return std::nullopt;
            after_comma = true;
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < line.size() && !blank(line[at]) && !(commas && line[at] == ','))
            ++at;
        fields.push_back(line.substr(start, at - start));
        after_comma = false;
    }
}

// The words of a line, separated by blanks and tabs alone.
inline std::vector<std::string_view> words_of(std::string_view line) {
    return *fields_of(line, false);
}

// The finite number that is the whole of `field`, as strtod reads it.
inline std::optional<double> number_of(std::string_view field) {
    const std::string text(field);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The integer that is the whole of `text` (an optional '+' or '-' first),
// nothing for any other text or one out of range.
inline std::optional<std::int32_t> whole_int32(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int32_t value = 0;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc{} || end != last) return std::nullopt;
    return value;
}

inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace calver::study::detail
