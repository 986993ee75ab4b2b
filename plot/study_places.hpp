#pragma once
// The places a study keeps beside its summary (DIR/coordinates.csv, written
// by calver_study: "record,lon,lat" and a row per record). A place there
// without a row in study_summary.csv is a grid point the map draws as having
// no value.

#include <string>
#include <vector>

namespace calver::plot {

struct study_place {
    int record = 0;
    double lon = 0.0;  // -180 to 180
    double lat = 0.0;
    double lon_given = 0.0;  // as the file gives it (0..360 kept)
};

// Reads the file at `path`; no file there gives no places. Throws
// a plot_failure naming the file and the line for a file without the three
// columns, a record that is not a whole number or given twice, and a place
// that is not a number within -180..360 and -90..90.
std::vector<study_place> read_study_places(const std::string& path);

}  // namespace calver::plot
