#include "plot/study_map.hpp"

#include <map>
#include <optional>

namespace calver::plot {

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
            switch (request.model) {
                case map_model::position:
                    if (row->model == request.position) chosen = row;
                    break;
                case map_model::year:
                    if (row->first_year > request.year) break;
                    [[fallthrough]];
                case map_model::latest:
                    // The latest first year; of two alike, the later model.
                    if (chosen == nullptr || row->first_year > chosen->first_year ||
                        (row->first_year == chosen->first_year && row->model > chosen->model))
                        chosen = row;
                    break;
            }
        }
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
