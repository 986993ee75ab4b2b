/*
 * Formats table rows into a string supplied by the caller, resized to the exact row length and
 * filled at fixed offsets, so its old contents do not matter. The two value checks use the same
 * 8-column formatting as the rows, so their answers agree with what a row shows.
 */
#include "app/table_rows.hpp"

#include "textio/fields.hpp"
#include "textio/real_field.hpp"
#include "textio/units.hpp"

namespace calver::app {

bool shows_in_table(float value) {
    // Values well inside the field's range are told at once; the rest are
    // formatted to see.
    if (value > -999.0f && value < 9999.0f) return true;
    // Eight columns hold 9999.999 and -999.999 but not 10000.000 or -1000.000, so rounding decides
    // near the limits. NaN fails the comparisons above and is formatted here too.
    char field[8];
    textio::format_real(value, 8, 3, field);
    return field[0] != '*';
}

bool table_value(float value, float& held) {
    char text[8];
    textio::format_real(value, 8, 3, text);
    // On false, held keeps its old value.
    if (text[0] == '*') return false;
    float once = 0.0f;
    textio::parse_real_field(std::string_view(text, 8), 3, once);
    textio::format_real(once, 8, 3, text);
    textio::parse_real_field(std::string_view(text, 8), 3, held);
    return true;
}

void format_extraction_row(std::int32_t gpt, std::int32_t mod, std::int32_t ifyr,
                           const float* values, std::string& out) {
    out.resize(kExtractionRowLength);
    char* at = out.data();
    textio::format_integer(gpt, 6, at);
    textio::format_integer(mod, static_cast<int>(kExtractionModWidth), at + kExtractionModColumn);
    textio::format_integer(ifyr, 7, at + kExtractionYearColumn);
    // Statistic 2, counted from 0, starts at offset 19 + 16 = 35, which is column 36.
    for (int s = 0; s < kStatistics; ++s)
        textio::format_real(values[s], 8, 3, at + kExtractionValueColumn + 8 * s);
}

void format_year_row(const std::int32_t* years, int count, std::string& out) {
    out.resize(static_cast<std::size_t>(8 * count));
    for (int j = 0; j < count; ++j)
        textio::format_integer(years[j], 8, out.data() + 8 * j);
}

void open_statistic_table(textio::run_context& run, int statistic) {
    textio::open_unit(run, kWorkUnit, kTableNames[static_cast<std::size_t>(statistic)],
                      textio::open_status::unknown);
}

}  // namespace calver::app
