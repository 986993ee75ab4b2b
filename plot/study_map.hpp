#pragma once
// What a map of a study shows: for every record with a place, one statistic
// at one quantile of one of its models: a position given by number, the model
// in use in a year (study::model_in_use, as calver_study counts skill through
// time), or by default the record's latest model, the nest that most
// replicates agree on.

#include <string>
#include <vector>

#include "plot/study_csv.hpp"

namespace calver::plot {

enum class map_model { latest, position, year };

struct map_request {
    int statistic = app::kVce;  // counted from 0
    map_model model = map_model::latest;
    int position = 0;  // with map_model::position
    int year = 0;      // with map_model::year
    int quantile = 1;  // 0 the 5th percentile, 1 the median, 2 the 95th
};

struct map_point {
    int record = 0;
    double lon = 0.0, lat = 0.0;  // lon from -180 to 180
    double lon_given = 0.0;       // as the study gives it
    // NaN where the summary could not print it or the record has no such
    // model: a point without a value.
    float value = 0.0f;
    float p05 = 0.0f;    // for the mark of skill in 95 % of the replicates
    int model = 0;       // the model's position, 0 for none
    int first_year = 0;  // and its first year
    // Of a difference: the two studies' values.
    float value_a = 0.0f, value_b = 0.0f;
};

struct study_map {
    std::vector<map_point> points;  // by record number
    int records = 0;                // all records of the study
    int with_value = 0;             // the points with a value
};

// The points of the map. Throws a plot_failure, naming `name`, for a study
// without places, a position no record has, and a year before every model.
study_map select_map(const study_table& table, const map_request& request, const std::string& name);

struct study_place;

// Adds the places of the study's coordinates file that have no point yet, as
// points without a value, keeping the points in record order.
void add_places_without_value(study_map& map, const std::vector<study_place>& places);

// The map of `a` minus `b` over the records of either: the difference where
// both have a value, computed on whole thousandths (the files' resolution),
// so that it is exact as printed with three decimals; elsewhere none. Throws
// a plot_failure naming the first record whose place differs between the two.
study_map subtract_maps(const study_map& a, const study_map& b, const std::string& name_a,
                        const std::string& name_b);

}  // namespace calver::plot
