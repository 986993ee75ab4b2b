#include "plot/study_aggregate.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "app/percentiles.hpp"
#include "numeric/sorting.hpp"

namespace calver::plot {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rows of one first year: per statistic, per record, its latest model's.
struct year_rows {
    std::map<int, const study_row*> rows[app::kStatistics];
    std::set<int> records;
};

// The three percentiles of `values` by the summary file's rule; NaN for none.
app::percentiles reduce(std::vector<float> values) {
    if (values.empty()) return {kNaN, kNaN, kNaN};
    const int n = static_cast<int>(values.size());
    calver::sort(n, values.data());
    return app::reduce_sorted(values.data(), n);
}

double share_above_zero(const std::map<int, const study_row*>& rows) {
    if (rows.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::size_t above = 0;
    for (const auto& [record, row] : rows)
        if (row->median > 0.0f) ++above;
    return static_cast<double>(above) / static_cast<double>(rows.size());
}

}  // namespace

study_figure aggregate_study(const study_table& table) {
    std::map<int, year_rows> years;
    std::set<int> records;
    for (const study_row& row : table.rows) {
        records.insert(row.record);
        year_rows& y = years[row.first_year];
        y.records.insert(row.record);
        const study_row*& kept = y.rows[row.statistic][row.record];
        if (kept == nullptr || row.model > kept->model) kept = &row;
    }

    study_figure figure;
    figure.records = static_cast<int>(records.size());
    for (const auto& [year, y] : years) {
        figure.models.first_years.push_back(year);
        figure.record_counts.push_back(static_cast<int>(y.records.size()));
        for (int s = 0; s < app::kStatistics; ++s) {
            std::vector<float> medians;
            for (const auto& [record, row] : y.rows[s])
                if (!std::isnan(row->median)) medians.push_back(row->median);
            app::percentiles result = reduce(std::move(medians));
            statistic_series& series = figure.models.statistics[static_cast<std::size_t>(s)];
            series.median.push_back(result.median);
            series.p05.push_back(result.p05);
            series.p95.push_back(result.p95);
        }
        figure.vre_above_zero.push_back(share_above_zero(y.rows[app::kVre]));
        figure.vce_above_zero.push_back(share_above_zero(y.rows[app::kVce]));
    }
    return figure;
}

}  // namespace calver::plot
