#pragma once
// A whole study reduced to one figure's worth: for each model position and
// statistic, the median over records of the records' medians with the 5th and
// 95th percentile of those medians as its band, and the share of records whose
// median VRE and median VCE are above 0.

#include <string>
#include <vector>

#include "plot/series.hpp"
#include "plot/study_csv.hpp"

namespace calver::plot {

struct study_figure {
    // Per model position present in the file, in increasing position order;
    // the first year is the one of the first row of that position.
    model_series models;
    std::vector<int> positions;
    // The share (0 to 1) of records with a row for the position whose median
    // VRE (VCE) is above 0; NaN where no record has the row.
    std::vector<double> vre_above_zero;
    std::vector<double> vce_above_zero;
    int records = 0;  // distinct record numbers
    // Remarks on what was taken: records that disagree on a first year.
    std::vector<std::string> notes;
};

// The percentiles follow the rule of the summary file over the records'
// medians: sorted ascending and counted from 1, the mean of values (N+1)/2 and
// N+1-(N+1)/2, value trunc(0.05 N - 0.5) (at least 1) and value
// trunc(0.95 N + 0.5) (at most N), all in single precision. A NaN median (or
// one whose digits were never written) is left out of them, an infinite one
// counts; a NaN median is not above 0. `name` is the file, for the notes.
study_figure aggregate_study(const study_table& table, const std::string& name);

}  // namespace calver::plot
