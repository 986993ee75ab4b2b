#pragma once
// The reduction of one model's sorted replicate values to the median and the
// 5th and 95th percentiles, and the summary file that holds them: shared by
// the interactive run and the whole-study program, so that both write the
// same bytes.

#include <cstdint>

#include "app/statistics.hpp"
#include "textio/run_context.hpp"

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

// One model's results: for statistic s (0 to 5), 3s the median, 3s+1 the 5th
// and 3s+2 the 95th percentile.
using model_results = float[3 * kStatistics];

// Opens the summary file on unit 9 (replacing an existing one), writes its
// header and one line per model, and closes it.
void write_summary_file(textio::run_context& run, int nmods, const std::int32_t* iyr,
                        const model_results* results);

}  // namespace calver::app
