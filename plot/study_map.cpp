#include "plot/study_map.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "study/folder_layout.hpp"

namespace calver::plot {
namespace {

// Of a record's rows of one statistic, the one of the model in use in `year`
// (study::model_in_use: the rule calver_study counts skill through time by),
// the models in the order of their positions; null before every model.
const study_row* row_in_use(std::vector<const study_row*> rows, int year) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const study_row* a, const study_row* b) { return a->model < b->model; });
    std::vector<std::optional<std::int32_t>> first_years;
    first_years.reserve(rows.size());
    for (const study_row* row : rows)
        first_years.push_back(row->first_year);
    const int in_use = study::model_in_use(first_years, year);
    return in_use < 0 ? nullptr : rows[static_cast<std::size_t>(in_use)];
}

}  // namespace

study_map select_map(const study_table& table, const map_request& request,
                     const std::string& name) {
    if (!table.has_coordinates) {
        throw input_error(located(name, 1,
                                  "the study has no coordinates (no lon,lat columns); give them "
                                  "with calver_study --collect DIR --coords FILE"));
    }
    // Per record, its rows of the statistic.
    std::map<int, std::vector<const study_row*>> records;
    for (const study_row& row : table.rows) {
        auto& rows = records[row.record];
        if (row.statistic == request.statistic) rows.push_back(&row);
    }
    study_map map;
    map.records = static_cast<int>(records.size());
    std::optional<int> earliest;
    for (const auto& [record, rows] : records) {
        const study_row* chosen = nullptr;
        for (const study_row* row : rows) {
            if (!earliest || row->first_year < *earliest) earliest = row->first_year;
            if (request.model == map_model::position && row->model == request.position)
                chosen = row;
        }
        // The latest model is the one in use after every first year.
        if (request.model == map_model::year) chosen = row_in_use(rows, request.year);
        if (request.model == map_model::latest)
            chosen = row_in_use(rows, std::numeric_limits<int>::max());
        if (chosen == nullptr) continue;
        const float values[3] = {chosen->p05, chosen->median, chosen->p95};
        map.points.push_back(
            {record, chosen->lon, chosen->lat, values[request.quantile], chosen->p05});
    }
    if (map.points.empty() && request.model == map_model::position) {
        throw input_error(
            located(name, 0, "no record has a model " + std::to_string(request.position)));
    }
    if (map.points.empty() && request.model == map_model::year) {
        throw input_error(located(
            name, 0,
            "the year " + std::to_string(request.year) + " is before every model" +
                (earliest ? " (the earliest begins in " + std::to_string(*earliest) + ")" : "")));
    }
    if (map.points.empty()) throw input_error(located(name, 0, "no record to draw"));
    return map;
}

}  // namespace calver::plot
