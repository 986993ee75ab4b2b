#pragma once
// A whole study reduced to one figure's worth: for each first year of a model
// and each statistic, the median over the records that have a model of that
// first year of the records' medians, with the 5th and 95th percentile of
// those medians as its band, the share of those records whose median VRE and
// median VCE are above 0, and how many they are. Models are grouped by first
// year, not by their position in each summary: records with fewer models
// (the earliest nests missing) would otherwise have their models drawn at
// another record's years.

#include <array>
#include <string>
#include <vector>

#include "plot/series.hpp"
#include "plot/study_csv.hpp"

namespace calver::plot {

struct study_figure {
    // Per first year present in the file, ascending.
    model_series models;
    // The records that have a model of the year.
    std::vector<int> record_counts;
    // The share (0 to 1) of those records whose median VRE (VCE) is above 0;
    // NaN where none has the statistic's row.
    std::vector<double> vre_above_zero;
    std::vector<double> vce_above_zero;
    int records = 0;  // distinct record numbers
};

// The percentiles follow the rule of the summary file over the records'
// medians: sorted ascending and counted from 1, the mean of values (N+1)/2 and
// N+1-(N+1)/2, value trunc(0.05 N - 0.5) (at least 1) and value
// trunc(0.95 N + 0.5) (at most N), all in single precision. A NaN median (or
// one whose digits were never written) is left out of them, an infinite one
// counts; a NaN median is not above 0. Of two models of one record with the
// same first year, the later one (the one a nested reconstruction uses) is
// taken.
study_figure aggregate_study(const study_table& table);

// Whether every record has the same first years of its models, in the
// models' order: then the groups by first year are the study's nests, and the
// figure by first year shows them. Otherwise (gridded data whose nests vary
// from place to place) there are as many groups as first years and the study
// is drawn year by year.
bool records_share_nests(const study_table& table);

// Year by year: per year and statistic, the median and the 5th and 95th
// percentile (the rule above) over the records with a model in use that year
// (study::model_in_use over the first years of each record's models) of the
// median of that model; NaN for a year without one.
struct study_years {
    std::array<statistic_series, app::kStatistics> statistics;  // per year of `years`
    int study_records = 0;                                      // distinct record numbers
};
study_years aggregate_by_year(const study_table& table, const std::vector<int>& years);

}  // namespace calver::plot
