#pragma once
// The longitude and latitude of each record of a gridded study. Studies ship
// them in two forms: lines "record lon lat", or bare "lon lat" lines whose
// line number is the record number; fields are separated by blanks, tabs or
// commas, and a first line of names is allowed. Longitudes keep the file's
// convention: from 0 to 360 when all are within it and any is east of 180;
// otherwise from -180 to 180 (a longitude east of 180 in a file that also has
// longitudes west of 0 is taken as the same meridian west of 0).

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "study/failure.hpp"

namespace calver::study {

struct grid_point {
    double lon = 0;  // degrees east, -180 to 180 or 0 to 360 as the file gives them
    double lat = 0;  // degrees north, -90 to 90
};

using coordinate_table = std::map<std::int32_t, grid_point>;

// Parses the text of a coordinates file called `name` (for messages). A file
// that cannot be used is refused (study_failure) naming the file and the line.
coordinate_table parse_coordinates(std::string_view text, const std::string& name);

// Reads and parses the file at `path`.
coordinate_table read_coordinates(const std::string& path);

// "" when every record of `records` has coordinates, else a sentence that
// counts those without and names the first few.
std::string records_without_coordinates(const coordinate_table& table,
                                        const std::vector<std::int32_t>& records,
                                        const std::string& name);

// The table as the study keeps it: "record,lon,lat" and one line per record,
// each number as short as reads back to the same double.
std::string coordinates_csv(const coordinate_table& table);

// The shortest text of a double that reads back as itself.
std::string shortest_text(double value);

}  // namespace calver::study
