#pragma once
// Reading DIR/study_summary.csv, which calver_study writes: a header naming
// the columns record, model, first_year, statistic, median, p05 and p95, then
// one row per record, model position (1, 2, ...) and statistic.

#include <string>
#include <vector>

#include "plot/series.hpp"

namespace calver::plot {

struct study_row {
    long line = 0;  // where the row starts, for messages
    int record = 0;
    int model = 0;
    int first_year = 0;
    int statistic = app::kCrsq;  // counted from 0, app::kCrsq to app::kVce
    float median = 0.0f, p05 = 0.0f, p95 = 0.0f;
    double lon = 0.0, lat = 0.0;  // the record's place, where the file has lon,lat
    double lon_given = 0.0;       // the longitude as the file gives it (0..360 kept)
};

struct study_table {
    std::vector<study_row> rows;  // in file order
    std::vector<std::string> notes;
    bool has_coordinates = false;  // the header names lon and lat
};

// Reads the CSV at `path`. Throws a plot_failure naming the file and the line
// for a file that cannot be read, a header without one of the seven columns, a
// row with a field count other than the header's, a field that is not a whole
// number, a statistic name or a value (an empty value is taken as missing),
// a record, model and statistic given twice, and a file without rows; with
// lon and lat columns (a study with coordinates), a place that is not a
// number or outside -180..360 and -90..90. Other extra columns and blank
// lines are ignored.
study_table read_study_csv(const std::string& path);

// The same from a stream, `name` used in messages.
study_table read_study_csv(std::istream& in, const std::string& name);

}  // namespace calver::plot
