#pragma once
// What a study's figure shows, from the study's files: per first year of a
// model where the records share their nests, otherwise year by year over the
// years of study_skill_by_year.csv. And the figure's numbers as a table.

#include "plot/figure.hpp"
#include "plot/skill_csv.hpp"
#include "plot/study_csv.hpp"
#include "plot/values_table.hpp"

namespace calver::plot {

// The figure per first year of a model (aggregate_study), the share of
// records whose median VRE and VCE are above 0. The title is left empty.
study_content study_by_first_year(const study_table& table);

// The figure year by year (aggregate_by_year) over the years of `skill`,
// the share with skill from its region `all`: of the study's area where it
// has area shares, else of the records with a model in use; and its records.
study_content study_year_by_year(const study_table& table, const skill_table& skill);

// One row per point drawn: its panel (a statistic, SHARE or COUNT), the
// series of the panel (median, p05 and p95; VRE and VCE, in percent as
// drawn; records), the first year or the year, and the value. Points that
// are not drawn (NaN, an infinity) have no row.
values_table values_of(const study_content& content);

}  // namespace calver::plot
