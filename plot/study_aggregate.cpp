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

struct position_rows {
    std::vector<const study_row*> rows[kStatistics];
    const study_row* first = nullptr;
};

// The three percentiles of `values` by the summary file's rule; NaN for none.
app::percentiles reduce(std::vector<float> values) {
    if (values.empty()) return {kNaN, kNaN, kNaN};
    const int n = static_cast<int>(values.size());
    calver::sort(n, values.data());
    return app::reduce_sorted(values.data(), n);
}

double share_above_zero(const std::vector<const study_row*>& rows) {
    if (rows.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::size_t above = 0;
    for (const study_row* row : rows)
        if (row->median > 0.0f) ++above;
    return static_cast<double>(above) / static_cast<double>(rows.size());
}

}  // namespace

study_figure aggregate_study(const study_table& table, const std::string& name) {
    std::map<int, position_rows> positions;
    std::set<int> records;
    for (const study_row& row : table.rows) {
        records.insert(row.record);
        position_rows& p = positions[row.model];
        if (p.first == nullptr) p.first = &row;
        p.rows[row.statistic].push_back(&row);
    }

    study_figure figure;
    figure.records = static_cast<int>(records.size());
    for (const auto& [position, p] : positions) {
        figure.positions.push_back(position);
        figure.models.first_years.push_back(p.first->first_year);
        for (const auto& rows : p.rows) {
            const study_row* other = nullptr;
            for (const study_row* row : rows)
                if (other == nullptr && row->first_year != p.first->first_year) other = row;
            if (other != nullptr) {
                figure.notes.push_back(located(
                    name, other->line,
                    "record " + std::to_string(other->record) + " gives model " +
                        std::to_string(position) + " the first year " +
                        std::to_string(other->first_year) + ", record " +
                        std::to_string(p.first->record) + " (line " +
                        std::to_string(p.first->line) + ") " + std::to_string(p.first->first_year) +
                        "; " + std::to_string(p.first->first_year) + " is shown"));
                break;
            }
        }
        for (int s = 0; s < kStatistics; ++s) {
            std::vector<float> medians;
            for (const study_row* row : p.rows[s])
                if (!std::isnan(row->median)) medians.push_back(row->median);
            app::percentiles result = reduce(std::move(medians));
            statistic_series& series = figure.models.statistics[static_cast<std::size_t>(s)];
            series.median.push_back(result.median);
            series.p05.push_back(result.p05);
            series.p95.push_back(result.p95);
        }
        figure.vre_above_zero.push_back(share_above_zero(p.rows[kVre]));
        figure.vce_above_zero.push_back(share_above_zero(p.rows[kVce]));
    }
    return figure;
}

}  // namespace calver::plot
