#pragma once
// Reading DIR/study_skill_by_year.csv, which calver_study writes: a header
// naming the columns year, statistic, records, median_above_0 and
// p05_above_0, then for every year one row per statistic: how many records
// have a model in use that year, and how many of those have a median, and a
// 5th percentile, above 0.

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "plot/series.hpp"

namespace calver::plot {

struct skill_counts {
    std::vector<int> median_above;  // per year
    std::vector<int> p05_above;
};

struct skill_table {
    std::vector<int> years;    // ascending, every year once
    std::vector<int> records;  // per year: the records with a model in use
    std::array<skill_counts, app::kStatistics> statistics;
};

// Reads the CSV at `path`. Throws input_error naming the file and the line
// for a file that cannot be read, a header without one of the five columns,
// a row with a field count other than the header's, a field that is not a
// whole number or a statistic name, a count above its year's records, a year
// whose rows disagree on the records or lack a statistic, and a file without
// rows.
skill_table read_skill_csv(const std::string& path);
skill_table read_skill_csv(std::istream& in, const std::string& name);

}  // namespace calver::plot
