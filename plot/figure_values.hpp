#pragma once
// The numbers each figure draws as a tidy table (values_table), and the CSV
// text calver_plot --values writes. Numbers are written as the inputs print
// them: values with three decimals, shares from 0 to 1 with six; an unknown
// value (NaN, an infinity, asterisks, no model) is an empty field.

#include <charconv>
#include <string>
#include <system_error>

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

// The shortest text that reads back as the same value of its own type: a
// float keeps its own digits ("0.385"), not those of the double it would
// widen to ("0.38499999046325684").
template <class Number>
std::string shortest_text(Number value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string();
}

}  // namespace calver::plot
