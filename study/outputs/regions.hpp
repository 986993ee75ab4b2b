#pragma once
// The regions skill through time is told for: every record (`all`), the two
// hemispheres where the study has places on both sides of the equator, and
// boxes named in a regions file, lines "name lon_min lon_max lat_min lat_max".
// A box whose lon_min is greater than its lon_max crosses the antimeridian;
// longitudes are taken modulo 360, so either convention of them works.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/outputs/coordinates.hpp"

namespace calver::study {

struct region {
    enum class kind { all, north, south, box };
    kind what = kind::box;
    std::string name;
    // The box in degrees; for the built-in regions the part of the globe
    // they cover (south leaves out the equator itself).
    double lon_min = -180, lon_max = 180, lat_min = -90, lat_max = 90;

    bool contains(const grid_point& place) const;
};

// The boxes of a regions file's text; `name` is for messages. A line that
// cannot be used is refused (study_failure) naming the file, the line and
// what is wrong with it.
std::vector<region> parse_regions(std::string_view text, const std::string& name);

// Reads and parses the file at `path`.
std::vector<region> read_regions(const std::string& path);

// The boxes as the study keeps them, in a form parse_regions reads back to
// the same numbers.
std::string regions_text(const std::vector<region>& boxes);

// The regions of a study, in their order: all; north and south when
// `both_sides` (places north of the equator and south of it); then `boxes`.
// `east_to_360` gives the built-in boxes longitudes from 0 to 360.
std::vector<region> study_regions(const std::vector<region>& boxes, bool both_sides,
                                  bool east_to_360);

// A threshold of skill as typed ("0.2"): a finite number; a refusal naming
// `what` otherwise.
double parse_threshold(const std::string& text, const std::string& what);

}  // namespace calver::study
