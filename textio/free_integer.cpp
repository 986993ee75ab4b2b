/*
 * Decides what one record means to a free-form integer read. The first token is cut out, a repeat
 * prefix is checked and removed, and parse_integer_field converts what is left.
 */
#include "textio/free_integer.hpp"

#include "textio/fields.hpp"

namespace calver::textio {

free_integer_scan parse_free_integer(std::string_view record, std::int32_t& value) {
    std::size_t start = record.find_first_not_of(' ');
    if (start == std::string_view::npos) return free_integer_scan::blank_record;
    if (record[start] == ',' || record[start] == '/') return free_integer_scan::keep_target;
    std::size_t end = record.find_first_of(" ,/", start);
    std::string_view token =
        record.substr(start, end == std::string_view::npos ? end : end - start);
    if (std::size_t star = token.find('*'); star != std::string_view::npos) {
        std::string_view count = token.substr(0, star);
        std::int32_t repeat = 0;
        // Checked here because parse_integer_field would also let a sign through, as in "+2*5".
        bool digits_only = !count.empty() && count.find_first_not_of("0123456789") == count.npos;
        if (!digits_only || !parse_integer_field(count, repeat) || repeat < 1) {
            return free_integer_scan::illegal;
        }
        // "3*42" goes on as "42". A second star stays in the token and makes it illegal.
        token = token.substr(star + 1);
        if (token.empty()) return free_integer_scan::keep_target;
    }
    std::int32_t parsed = 0;
    if (!parse_integer_field(token, parsed)) return free_integer_scan::illegal;
    value = parsed;
    return free_integer_scan::value;
}

}  // namespace calver::textio
