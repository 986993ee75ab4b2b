#include "plot/value_field.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <string>

#include "textio/text_buffer.hpp"

namespace calver::plot {
namespace {

bool same_letters(std::string_view text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == b;
    });
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

value_field read_value(std::string_view text) {
    text = textio::trim_blanks(text);
    if (text.empty()) return {};
    if (text.find_first_not_of('*') == std::string_view::npos) {
        return {value_status::too_wide, std::numeric_limits<float>::quiet_NaN()};
    }
    bool negative = text.front() == '-';
    std::string_view body = text;
    if (text.front() == '-' || text.front() == '+') body.remove_prefix(1);
    if (same_letters(body, "INF")) {
        float infinity = std::numeric_limits<float>::infinity();
        return {value_status::number, negative ? -infinity : infinity};
    }
    if (same_letters(body, "NAN")) {
        return {value_status::number, std::numeric_limits<float>::quiet_NaN()};
    }
    // The decimal shape is checked here, since from_chars would also take
    // exponents, hexadecimal digits and words.
    std::size_t digits = 0;
    std::size_t points = 0;
    for (char c : body) {
        if (is_digit(c)) {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return {};
        }
    }
    if (digits == 0 || points > 1) return {};
    float value = 0.0f;
    auto [end, error] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != body.data() + body.size()) return {};
    return {value_status::number, negative ? -value : value};
}

bool read_whole_number(std::string_view text, int& number) {
    text = textio::trim_blanks(text);
    if (text.empty()) return false;
    std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace calver::plot
