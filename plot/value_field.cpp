/*
 * Converts text fields to numbers, refusing a field unless the whole of it fits. read_value and
 * read_whole_number report a bad field through their result, so that the caller words the message;
 * read_place throws one itself, with the file and line.
 */
#include "plot/value_field.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

#include "plot/series.hpp"
#include "textio/text_buffer.hpp"

namespace calver::plot {
namespace {

// Only `text` is raised to capitals, so `word` must be given in them. Lengths must match too:
// "INFINITY" is not "INF".
bool same_letters(std::string_view text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == b;
    });
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A longitude or latitude within [low, high].
double read_degrees(const std::string& text, const char* what, double low, double high,
                    const std::string& file, long line) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Empty text needs its own test, as strtod then stops where the text both starts and ends. The
    // negated comparisons also refuse a NaN, which strtod accepts as a word.
    if (text.empty() || end != text.c_str() + text.size() || !(value >= low) || !(value <= high)) {
        // Appended piece by piece: g++ 12 warns of a chain that starts with a
        // literal (a false -Wrestrict).
        std::string message = what;
        message += " is not a number from ";
        message += std::to_string(static_cast<int>(low));
        message += " to ";
        message += std::to_string(static_cast<int>(high));
        message += ": \"";
        message += text;
        message += '"';
        throw bad_input(located(file, line, message));
    }
    return value;
}

}  // namespace

value_field read_value(std::string_view text) {
    text = textio::trim_blanks(text);
    if (text.empty()) return {};
    // Must follow the test for empty text, which has no character other than an asterisk either.
    if (text.find_first_not_of('*') == std::string_view::npos) {
        return {value_status::too_wide, std::numeric_limits<float>::quiet_NaN()};
    }
    bool negative = text.front() == '-';
    std::string_view body = text;
    // from_chars takes no plus sign, so the sign comes off here and a minus is applied at the end.
    // A second sign fails the digit check below.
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
    // ".5" and "5." pass, a lone "." does not.
    if (digits == 0 || points > 1) return {};
    float value = 0.0f;
    auto [end, error] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
    // Digits beyond the range of float end here as not a value.
    if (error != std::errc() || end != body.data() + body.size()) return {};
    return {value_status::number, negative ? -value : value};
}

bool read_whole_number(std::string_view text, int& number) {
    text = textio::trim_blanks(text);
    if (text.empty()) return false;
    // The minus is set aside only for the digit check; from_chars reads it with the number. A plus
    // is refused.
    std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Too large a number gives false, and `number` then keeps its old value.
    return error == std::errc() && end == text.data() + text.size();
}

place_degrees read_place(const std::string& lon, const std::string& lat, const std::string& file,
                         long line) {
    place_degrees place;
    place.lon_given = read_degrees(lon, "lon", -180.0, 360.0, file, line);
    place.lat = read_degrees(lat, "lat", -90.0, 90.0, file, line);
    // 190 becomes -170, while 180 itself stays as it is.
    place.lon = place.lon_given > 180.0 ? place.lon_given - 360.0 : place.lon_given;
    return place;
}

}  // namespace calver::plot
