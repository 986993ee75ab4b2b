/*
 * Condenses a study's rows into percentile series across its records, under one of two groupings.
 * aggregate_study groups by the models' first years and works on the rows directly;
 * aggregate_by_year and records_share_nests first have models_by_record and nests_of turn the rows
 * into one list of models per record, in position order. Both groupings end in reduce, whose
 * callers drop NaN medians beforehand. Ordered maps keyed by year, record or model give ascending
 * results whatever the order of the rows.
 */
#include "plot/study_aggregate.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "app/percentiles.hpp"
#include "numeric/sorting.hpp"
#include "study/folder/folder_layout.hpp"

namespace calver::plot {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rows of one first year: per statistic, per record, its latest model's.
struct year_rows {
    // The pointers lead into the table's own rows, so they hold only while that table is alive and
    // unchanged.
    std::map<int, const study_row*> rows[app::kStatistics];
    std::set<int> records;
};

// The three percentiles of `values` by the summary file's rule; NaN for none.
app::percentiles reduce(std::vector<float> values) {
    if (values.empty()) return {kNaN, kNaN, kNaN};
    const int n = static_cast<int>(values.size());
    // Sorts the function's own copy in place, which is why `values` is taken by value. A NaN would
    // have no defined place in the order, so none may be passed in.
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

// One record's models by position: the first year of each, and its medians
// (NaN where the file has no row of the statistic).
struct record_models {
    std::map<int, int> first_years;
    std::map<int, std::array<float, app::kStatistics>> medians;
};

std::map<int, record_models> models_by_record(const study_table& table) {
    std::map<int, record_models> records;
    for (const study_row& row : table.rows) {
        record_models& r = records[row.record];
        r.first_years[row.model] = row.first_year;
        // The NaN fill runs only for a model's first row; on a later row it would wipe the medians
        // already stored for other statistics.
        auto [entry, fresh] = r.medians.try_emplace(row.model);
        if (fresh) entry->second.fill(kNaN);
        entry->second[static_cast<std::size_t>(row.statistic)] = row.median;
    }
    return records;
}

// A record's models flattened in the order of their positions.
struct record_nests {
    std::vector<std::optional<std::int32_t>> first_years;
    std::vector<std::array<float, app::kStatistics>> medians;
};

std::vector<record_nests> nests_of(const study_table& table) {
    std::vector<record_nests> nests;
    for (const auto& [number, r] : models_by_record(table)) {
        record_nests n;
        // Index k means the same model in both lists, and gaps in the positions close up: models 1
        // and 3 land at 0 and 1. at() finds its entry because models_by_record fills both maps
        // from the same row.
        for (const auto& [model, year] : r.first_years) {
            n.first_years.emplace_back(year);
            n.medians.push_back(r.medians.at(model));
        }
        nests.push_back(std::move(n));
    }
    return nests;
}

}  // namespace

bool records_share_nests(const study_table& table) {
    const std::vector<record_nests> nests = nests_of(table);
    // Lists of different length compare unequal, so a record with fewer models is enough for
    // false. A table without rows never reaches front() and gives true.
    for (const record_nests& n : nests)
        if (n.first_years != nests.front().first_years) return false;
    return true;
}

study_years aggregate_by_year(const study_table& table, const std::vector<int>& years) {
    const std::vector<record_nests> nests = nests_of(table);
    study_years result;
    result.study_records = static_cast<int>(nests.size());
    std::array<std::vector<float>, app::kStatistics> medians;
    for (int year : years) {
        for (auto& m : medians)
            m.clear();
        for (const record_nests& n : nests) {
            // The answer is an index into the flattened list, not a model position; a negative one
            // means the record has no model for this year.
            const int in_use = study::model_in_use(n.first_years, year);
            if (in_use < 0) continue;
            const auto& values = n.medians[static_cast<std::size_t>(in_use)];
            for (std::size_t s = 0; s < app::kStatistics; ++s)
                if (!std::isnan(values[s])) medians[s].push_back(values[s]);
        }
        // Appends one entry per statistic even when no record contributed (reduce then gives NaN),
        // which keeps each series aligned with `years`.
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            const app::percentiles p = reduce(medians[s]);
            result.statistics[s].median.push_back(p.median);
            result.statistics[s].p05.push_back(p.p05);
            result.statistics[s].p95.push_back(p.p95);
        }
    }
    return result;
}

study_figure aggregate_study(const study_table& table) {
    std::map<int, year_rows> years;
    std::set<int> records;
    for (const study_row& row : table.rows) {
        records.insert(row.record);
        year_rows& y = years[row.first_year];
        y.records.insert(row.record);
        // A reference to the map's slot, null when just created, so the assignment updates the
        // map. If record 7 has models 2 and 3 both beginning in 1850, model 3 stays whichever row
        // comes first.
        const study_row*& kept = y.rows[row.statistic][row.record];
        if (kept == nullptr || row.model > kept->model) kept = &row;
    }

    study_figure figure;
    figure.records = static_cast<int>(records.size());
    for (const auto& [year, y] : years) {
        figure.models.first_years.push_back(year);
        // Counts records with a row of whichever statistic, so it can exceed the number of medians
        // behind one series.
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
