#pragma once
// The rows of the extraction table and of the per-statistic tables, formatted
// field by field: the records their layouts "(2i6,i7,6f8.3)", "(100i8)" and
// "(100f8.3)" write, for at most 100 models (one record each), without the
// statement interpreter. Shared by the interactive run and the whole-study
// program, which write millions of them.

#include <cstdint>
#include <string>

#include "app/statistics.hpp"
#include "textio/real_field.hpp"
#include "textio/run_context.hpp"

namespace calver::app {

// The extraction table's columns: MOD from 7 to 12, IFYR from 13 to 19, the
// statistics in 8 columns from 20 on; a row is 67 characters.
inline constexpr std::size_t kExtractionModColumn = 6, kExtractionModWidth = 6;
inline constexpr std::size_t kExtractionYearColumn = 12;
inline constexpr std::size_t kExtractionValueColumn = 19;
inline constexpr std::size_t kExtractionRowLength = 67;

// Whether the 8 columns of an f8.3 field show `value` rather than asterisks.
bool shows_in_table(float value);

// Whether they show a value of m thousandths as it is: -999.999 to 9999.999.
constexpr bool fits_table(std::int64_t m) {
    return m >= -999999 && m <= 9999999;
}

// The value the tables hold for `value`: written to the extraction table and
// read back, written to a per-statistic table and read back. False when the
// columns show asterisks, which the first read of the table fails on.
bool table_value(float value, float& held);

void format_extraction_row(std::int32_t gpt, std::int32_t mod, std::int32_t ifyr,
                           const float* values, std::string& out);
void format_year_row(const std::int32_t* years, int count, std::string& out);
// A row of a per-statistic table: `value_of(j)` for j = 0 .. count-1.
template <class ValueOf>
void format_value_row(int count, ValueOf&& value_of, std::string& out) {
    out.resize(static_cast<std::size_t>(8 * count));
    for (int j = 0; j < count; ++j)
        textio::format_real(value_of(j), 8, 3, out.data() + 8 * j);
}

// Opens the table of `statistic` (from 0) on the work unit, replacing a
// table of an earlier run.
void open_statistic_table(textio::run_context& run, int statistic);

}  // namespace calver::app
