#pragma once
// The rows of the extraction table and of the per-statistic tables, formatted
// field by field: the records their layouts "(2i6,i7,6f8.3)", "(100i8)" and
// "(100f8.3)" write, for at most 100 models (one record each), without the
// statement interpreter. Shared by the interactive run and the whole-study
// program, which write millions of them.

#include <cstdint>
#include <string>

#include "app/statistics.hpp"

namespace calver::app {

// Columns of the run-file layout's fields, 0-based, and the last one it reads.
inline constexpr std::size_t kRunFileStatisticColumn[kStatistics] = {126, 133, 141, 148, 155, 163};
inline constexpr std::size_t kRunFileStatisticWidth[kStatistics] = {7, 8, 7, 7, 8, 8};
inline constexpr std::size_t kRunFileColumns = 171;

// The extraction table's columns: IFYR from 13 to 19, the statistics in 8
// columns from 20 on; a row is 67 characters.
inline constexpr std::size_t kExtractionYearColumn = 12;
inline constexpr std::size_t kExtractionValueColumn = 19;
inline constexpr std::size_t kExtractionRowLength = 67;

void format_extraction_row(std::int32_t gpt, std::int32_t mod, std::int32_t ifyr,
                           const float* values, std::string& out);
void format_year_row(const std::int32_t* years, int count, std::string& out);
// `values[j * stride]` for j = 0 .. count-1.
void format_value_row(const float* values, int count, int stride, std::string& out);

}  // namespace calver::app
