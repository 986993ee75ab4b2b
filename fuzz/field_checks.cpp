/*
 * Checks the text that the textio formatters write for integers and reals against rules worked out
 * separately here, and ends the process at the first one broken. The output checks judge a
 * finished field whose width is the length of the text. The format and round-trip functions first
 * call the formatter themselves, then examine the result or read it back through the matching
 * parser. Every check reports through one function that returns only when its condition holds, so
 * later steps may rely on earlier ones.
 */
#include "field_checks.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "textio/fields.hpp"
#include "textio/real_field.hpp"

namespace calver::fuzz {
namespace {

// Empty text gives false, so a field of no width never passes as asterisks.
bool all_of(std::string_view text, char c) {
    return !text.empty() && text.find_first_not_of(c) == std::string_view::npos;
}

// Empty text passes, which allows ".500" without integer digits and "5." with no decimals.
bool is_digits(std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// For a field of blanks alone this is its whole length, so cutting at the result leaves an empty
// view.
std::size_t leading_blanks(std::string_view text) {
    std::size_t n = text.find_first_not_of(' ');
    return n == std::string_view::npos ? text.size() : n;
}

// Checks the blank/sign/INF/NaN form of a special value.
void check_special_output(float value, std::string_view text) {
    // The sign bit is read directly because a NaN compares false with everything; a NaN with the
    // bit set must show as "-NaN".
    bool negative = std::signbit(value);
    std::string word = std::string(negative ? "-" : "") + (std::isnan(value) ? "NaN" : "INF");
    if (text.size() < word.size()) {
        require(all_of(text, '*'), "a special value too wide for its field is asterisks", text);
        return;
    }
    std::size_t pad = text.size() - word.size();
    require(leading_blanks(text) == pad && text.substr(pad) == word,
            "a special value is INF or NaN, signed as the value, right-justified", text);
}

// Whether |value| certainly needs more room than the field has, or certainly
// fits, judged with a margin around the rounding boundary.
bool certainly_fits(double magnitude, bool negative, int width, int decimals) {
    // For width 7 and 3 decimals a positive value has 7 - 3 - 1 = 3 integer columns, so the limit
    // is 999.999, lowered by a millionth to about 999.998.
    int integer_columns = width - decimals - 1 - (negative ? 1 : 0);
    // False means only that no claim is made, so the caller then accepts asterisks.
    if (integer_columns < 1 || integer_columns > 9 || decimals > 8) return false;
    double limit = std::pow(10.0, integer_columns) - std::pow(10.0, -decimals);
    return magnitude < limit * (1 - 1e-6);
}

}  // namespace

// Unlike assert, this still works in builds with NDEBUG. The text is printed by length because a
// view need not end in a NUL, though printing still stops at a NUL inside it.
void require(bool condition, const char* invariant, std::string_view text) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s; text [%.*s]\n", invariant,
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

void check_integer_output(std::int32_t value, std::string_view text) {
    std::string digits = std::to_string(value);
    if (digits.size() > text.size()) {
        require(all_of(text, '*'), "an integer too wide for its field is asterisks", text);
        return;
    }
    // The minus counts as one of the digits here: -12 in five columns needs three blanks before
    // it.
    std::size_t pad = text.size() - digits.size();
    require(leading_blanks(text) == pad && text.substr(pad) == digits,
            "an integer is right-justified with no leading zeros", text);
    std::int32_t back = 0;
    require(textio::parse_integer_field(text, back) && back == value,
            "a written integer reads back to itself", text);
}

void check_real_output(float value, int decimals, std::string_view text) {
    const int width = static_cast<int>(text.size());
    require(text.find_first_not_of(" 0123456789.-*INFaN") == std::string_view::npos,
            "a real field holds only blanks, digits, point, minus, asterisks, INF, NaN", text);
    // Infinities and NaN leave here, since the digit and tolerance checks below need a finite
    // value.
    if (!std::isfinite(value)) return check_special_output(value, text);

    const double exact = static_cast<double>(value);
    if (all_of(text, '*')) {
        // Negative zero claims no column for a minus, as it is never shown with one.
        require(
            !certainly_fits(std::fabs(exact), std::signbit(value) && value != 0, width, decimals),
            "asterisks only for a value too wide for its field", text);
        return;
    }
    // Blanks, an optional minus, integer digits, a point, exactly D decimals.
    std::string_view rest = text.substr(leading_blanks(text));
    // An all-blank field leaves nothing here and then fails at the missing point.
    bool minus = !rest.empty() && rest.front() == '-';
    if (minus) rest.remove_prefix(1);
    std::size_t point = rest.find('.');
    require(point != std::string_view::npos, "a real field has a decimal point", text);
    std::string_view integer_part = rest.substr(0, point);
    std::string_view decimal_part = rest.substr(point + 1);
    require(is_digits(integer_part) && is_digits(decimal_part) &&
                decimal_part.size() == static_cast<std::size_t>(decimals),
            "a real field is digits, a point and D decimals", text);
    // A single "0" before the point is allowed, "05" is not.
    require(integer_part.size() <= 1 || integer_part.front() != '0',
            "no leading zeros before the integer digits", text);
    // The text shows the value rounded at D decimals, but never to more than 7
    // significant digits: 8 digits are developed and the rounding looks at the
    // 8th at the latest.
    double shown = std::strtod(std::string(rest).c_str(), nullptr);
    // The minus was already cut off, so -0.0004 at 3 decimals must read 0.000.
    require(!(minus && shown == 0), "a value that rounds to zero shows no minus", text);
    // Room is judged with the minus counted for a negative value, even when a
    // zero result then shows none: f2.0 writes a tiny negative value as " .".
    bool room_for_zero = width - (std::signbit(value) ? 1 : 0) - decimals - 1 > 0;
    // A nonzero value may drop its zero only if the text starts in the first column, as ".500"
    // does in width 4.
    require(!integer_part.empty() || leading_blanks(text) == 0 || (shown == 0 && !room_for_zero),
            "the leading zero is left out only when there is no room for it", text);
    if (shown != 0)
        require(minus == std::signbit(value), "the minus follows the value's sign", text);
    // Half a unit of the last decimal, plus a relative part for the 7-digit limit: 123456.789
    // shown as 123456.800 is off by about 0.011, within 0.0005 + 0.075.
    double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(exact) * 6.1e-7;
    require(std::fabs(std::fabs(exact) - shown) <= tolerance,
            "the text shows the value rounded at D decimals", text);
}

void check_format_real(float value, int width, int decimals) {
    // Exactly W characters of heap, so that a write past the field is reported.
    std::unique_ptr<char[]> out(new char[static_cast<std::size_t>(width)]);
    // No valid field contains a NUL, so one that survives the call marks a column the formatter
    // skipped.
    std::memset(out.get(), '\0', static_cast<std::size_t>(width));
    textio::format_real(value, width, decimals, out.get());
    std::string_view text(out.get(), static_cast<std::size_t>(width));
    require(text.find('\0') == std::string_view::npos, "every column of the field is written",
            text);
    check_real_output(value, decimals, text);
}

void check_real_round_trip(float value, int width, int decimals) {
    std::string first(static_cast<std::size_t>(width), '\0');
    textio::format_real(value, width, decimals, first.data());
    // Asterisks carry no value to read back.
    if (all_of(first, '*')) return;
    float back = 0;
    require(textio::parse_real_field(first, decimals, back), "a written real reads back", first);
    std::string second(static_cast<std::size_t>(width), '\0');
    // The texts are compared, not the floats, because decimals are lost on the first writing:
    // 0.1234 becomes 0.123, which must then stay 0.123.
    textio::format_real(back, width, decimals, second.data());
    require(first == second, "writing a real read back from its text gives the same text",
            first + "|" + second);
}

void check_integer_round_trip(std::int32_t value, int width) {
    // Eleven characters hold the longest 32-bit value, -2147483648, so this first pass can demand
    // the value back whatever width was asked for.
    char wide[11];
    textio::format_integer(value, sizeof wide, wide);
    std::int32_t back = 0;
    std::string_view wide_text(wide, sizeof wide);
    require(textio::parse_integer_field(wide_text, back) && back == value,
            "an integer written with room for all digits reads back to itself", wide_text);

    // The second pass uses the requested width, where asterisks are a valid result, on a heap
    // block of exactly that size.
    std::unique_ptr<char[]> out(new char[static_cast<std::size_t>(width)]);
    std::memset(out.get(), '\0', static_cast<std::size_t>(width));
    textio::format_integer(value, width, out.get());
    check_integer_output(value, std::string_view(out.get(), static_cast<std::size_t>(width)));
}

}  // namespace calver::fuzz
