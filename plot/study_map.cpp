/*
 * Picks the points of a study's map, fills in places that have no value, and subtracts one map
 * from another. select_map gathers each record's rows of the requested statistic, chooses one by
 * position or through row_in_use, and makes a point of it. add_places_without_value and
 * subtract_maps work on finished maps and key the points by record number, which also keeps them
 * in record order. A point without a value carries NaN, so later steps test for finite values.
 */
#include "plot/study_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "plot/study_places.hpp"
#include "study/folder/folder_layout.hpp"

namespace calver::plot {
namespace {

// Of a record's rows of one statistic, the one of the model in use in `year`
// (study::model_in_use: the rule calver_study counts skill through time by),
// the models in the order of their positions; null before every model.
const study_row* row_in_use(std::vector<const study_row*> rows, int year) {
    // The index returned by model_in_use refers to this order, so the sort has to come before
    // first_years is filled. It reorders the function's own copy, not the caller's list.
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
        throw bad_input(located(name, 1,
                                "the study has no coordinates (no lon,lat columns); give them "
                                "with calver_study --collect DIR --coords FILE"));
    }
    // Per record, its rows of the statistic.
    std::map<int, std::vector<const study_row*>> records;
    for (const study_row& row : table.rows) {
        // Creates the record's entry even if the row is of another statistic, so that map.records
        // counts every record of the study.
        auto& rows = records[row.record];
        if (row.statistic == request.statistic) rows.push_back(&row);
    }
    study_map map;
    map.records = static_cast<int>(records.size());
    std::optional<int> earliest;
    for (const auto& [record, rows] : records) {
        const study_row* chosen = nullptr;
        for (const study_row* row : rows) {
            // Kept only for the error message about a year before every model.
            if (!earliest || row->first_year < *earliest) earliest = row->first_year;
            if (request.model == map_model::position && row->model == request.position)
                chosen = row;
        }
        // The latest model is the one in use after every first year.
        if (request.model == map_model::year) chosen = row_in_use(rows, request.year);
        // The largest int stands in as the year, so no first year can lie after it.
        if (request.model == map_model::latest)
            chosen = row_in_use(rows, std::numeric_limits<int>::max());
        // Two cases meet here: a record with no row of this statistic gets no point, while one
        // that merely lacks the requested model gets a point with NaN values and model 0, placed
        // by its first row.
        if (chosen == nullptr) {
            // A record without the model asked for still has its place.
            if (rows.empty()) continue;
            const float none = std::numeric_limits<float>::quiet_NaN();
            map.points.push_back({record, rows.front()->lon, rows.front()->lat,
                                  rows.front()->lon_given, none, none, 0, 0, none, none});
            continue;
        }
        const float values[3] = {chosen->p05, chosen->median, chosen->p95};
        // The quantile is used as an index without a check, so it must be 0, 1 or 2, in the order
        // of the array above.
        const float value = values[request.quantile];
        map.points.push_back({record, chosen->lon, chosen->lat, chosen->lon_given, value,
                              chosen->p05, chosen->model, chosen->first_year, value, value});
        ++map.with_value;
    }
    // One record with the model is enough to draw a map; the request fails only when no record
    // yielded a row.
    if (map.with_value == 0 && request.model == map_model::position) {
        throw bad_input(
            located(name, 0, "no record has a model " + std::to_string(request.position)));
    }
    // With models beginning in 1850 at the earliest, a request for 1700 ends here and the message
    // names 1850.
    if (map.with_value == 0 && request.model == map_model::year) {
        throw bad_input(located(
            name, 0,
            "the year " + std::to_string(request.year) + " is before every model" +
                (earliest ? " (the earliest begins in " + std::to_string(*earliest) + ")" : "")));
    }
    if (map.with_value == 0) throw bad_input(located(name, 0, "no record to draw"));
    return map;
}

void add_places_without_value(study_map& map, const std::vector<study_place>& places) {
    // emplace does not replace, so a record that already has a point keeps it and its value; only
    // the remaining records take the empty point. The counts in `map` stay as they were.
    std::map<int, map_point> by_record;
    for (const map_point& p : map.points)
        by_record.emplace(p.record, p);
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (const study_place& place : places)
        by_record.emplace(place.record, map_point{place.record, place.lon, place.lat,
                                                  place.lon_given, none, none, 0, 0, none, none});
    map.points.clear();
    for (const auto& [record, point] : by_record)
        map.points.push_back(point);
}

namespace {

// Rounds to the nearest whole thousandth, which removes the error of single precision: 0.123f is
// slightly off 0.123 but gives 123. The value must be finite, since llround has no defined result
// for NaN or an infinity.
long long thousandths_of(float value) {
    return std::llround(static_cast<double>(value) * 1000.0);
}

std::string place_text(const map_point& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f,%.4f", p.lon, p.lat);
    return text;
}

}  // namespace

study_map subtract_maps(const study_map& a, const study_map& b, const std::string& name_a,
                        const std::string& name_b) {
    std::map<int, const map_point*> in_b;
    for (const map_point& p : b.points)
        in_b.emplace(p.record, &p);
    std::map<int, map_point> points;
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (const map_point& p : a.points) {
        // Copies a's point, so the difference keeps the place, model and first year of `a`. The
        // values are then reset, p05 included, because a percentile of one study says nothing
        // about the difference.
        map_point d = p;
        d.value_a = p.value;
        d.value_b = none;
        d.value = none;
        d.p05 = none;
        const auto other = in_b.find(p.record);
        if (other != in_b.end()) {
            const map_point& q = *other->second;
            // The tolerance, in degrees, absorbs rounding only. lon_given is not compared, so the
            // two studies may write it differently.
            if (std::fabs(p.lon - q.lon) > 1e-9 || std::fabs(p.lat - q.lat) > 1e-9) {
                throw bad_input("record " + std::to_string(p.record) + " lies at " + place_text(p) +
                                " in " + name_a + " but at " + place_text(q) + " in " + name_b +
                                ": the two studies' places differ");
            }
            d.value_b = q.value;
            // For 0.512 and 0.498 this is (512 - 498) / 1000 = 0.014, free of the residue a direct
            // float subtraction could leave.
            if (std::isfinite(p.value) && std::isfinite(q.value)) {
                d.value = static_cast<float>(
                    static_cast<double>(thousandths_of(p.value) - thousandths_of(q.value)) /
                    1000.0);
            }
        }
        points.emplace(p.record, d);
    }
    // Offers every point of `b`, but emplace ignores records already entered from `a`, so only
    // those found in `b` alone are added, without a difference.
    for (const map_point& q : b.points) {
        map_point d = q;
        d.value_a = none;
        d.value_b = q.value;
        d.value = d.p05 = none;
        points.emplace(q.record, d);
    }
    study_map map;
    // Counts the records of either study, while with_value counts finite differences only. That
    // may be 0, which is not an error here as it is in select_map.
    map.records = static_cast<int>(points.size());
    for (const auto& [record, point] : points) {
        map.points.push_back(point);
        if (std::isfinite(point.value)) ++map.with_value;
    }
    return map;
}

}  // namespace calver::plot
