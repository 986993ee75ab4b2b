#pragma once
// The reduction of one model's sorted replicate values to the median and the
// 5th and 95th percentiles: one rule for the interactive run, the whole-study
// program and the study figures, so that all give the same values.

#include "app/statistics.hpp"

namespace calver::app {

struct percentiles {
    float median, p05, p95;
};

// The sorted positions (from 1) that the results of `n` values come from: the
// median from `median` and n - median + 1, the percentiles from `p05` and `p95`.
struct percentile_positions {
    int median, p05, p95;
};
percentile_positions positions_for(int n);

// Reads the three results off `n` values sorted ascending.
percentiles reduce_sorted(const float* work, int n);

// One model's results, in the order of a summary line's values.
using model_results = float[kSummaryValues];

// Puts the three results of `statistic` (from 0) in their places.
inline void store_percentiles(model_results& results, int statistic, const percentiles& p) {
    results[summary_value_index(statistic, kMedian)] = p.median;
    results[summary_value_index(statistic, kP05)] = p.p05;
    results[summary_value_index(statistic, kP95)] = p.p95;
}

}  // namespace calver::app
