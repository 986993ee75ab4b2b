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
    double lon = 0.0, lat = 0.0;
    float value = 0.0f;  // NaN where the summary could not print it
    float p05 = 0.0f;    // for the mark of skill in 95 % of the replicates
};

struct study_map {
    std::vector<map_point> points;  // by record number
    int records = 0;                // all records of the study
};

// The points of the map. Throws input_error, naming `name`, for a study
// without places, a position no record has, and a year before every model.
study_map select_map(const study_table& table, const map_request& request, const std::string& name);

}  // namespace calver::plot
