#pragma once
// A record's summary file read back: per model its first year and its 18
// results, both as printed and as numbers, for the study's CSV and netCDF
// files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/statistics.hpp"

namespace calver::study {

struct model_summary {
    std::string year;                        // as printed, without blanks
    std::optional<std::int32_t> first_year;  // nothing when it is not a number
    // In the summary line's order (app::summary_value_index).
    std::array<std::string, app::kSummaryValues> text;  // as printed, without blanks
    std::array<float, app::kSummaryValues> value;       // NaN where the text is no number
};

// The models of a summary file's text, one per line after the header.
std::vector<model_summary> parse_summary(const std::string& summary);

// Each model's first year, in the models' order.
std::vector<std::optional<std::int32_t>> first_years_of(const std::vector<model_summary>& models);

// The rows of study_summary.csv for one record: record, then `place` (",lon,lat"
// or ""), model, first_year, statistic, median, p05, p95.
std::string summary_csv_rows(std::int32_t record, const std::string& place,
                             const std::vector<model_summary>& models);

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote or a
// line end, with its quotes doubled.
std::string csv_field(const std::string& text);

}  // namespace calver::study
