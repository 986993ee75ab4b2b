#pragma once
// The numbers each figure draws as a tidy table (values_table), and the CSV
// text calver_plot --values writes. Numbers are written as the inputs print
// them: values with three decimals, shares from 0 to 1 with six; an unknown
// value (NaN, an infinity, asterisks, no model) is an empty field.

#include <string>

#include "plot/figure.hpp"
#include "plot/values_table.hpp"

namespace calver::plot {

// A record's figure: model,first_year,statistic,median,p05,p95, a row per
// model and statistic. (A study's figure: study_content.hpp.)
values_table values_of(const figure_content& content);

// Skill through time: year,statistic,records,median_share,p05_share.
values_table values_of(const through_time_content& content);

// A map: record,lon,lat,statistic,quantile,model,first_year,value,p05; a
// difference: record,lon,lat,statistic,quantile,value_a,value_b,difference.
// A row per place drawn, by record; lon as the study gives it.
values_table values_of(const map_content& content);

// The table as CSV: the header, then the rows, each line ended by LF; a
// field with a comma, quote or line end in double quotes.
std::string values_csv(const values_table& table);

// A value with three decimals, "" when it is not finite.
std::string value_text(double value);

}  // namespace calver::plot
