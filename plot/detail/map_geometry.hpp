#pragma once
// Where a map lies: its window in degrees, whether its places are the cells
// of a regular grid or markers, and its frame on the page.

#include <vector>

#include "plot/figure.hpp"
#include "plot/painter.hpp"
#include "plot/scales.hpp"

namespace calver::plot {

struct map_window {
    // The places' longitudes as drawn: from -180 to 180, or from 0 to 360
    // where they lie across the antimeridian.
    std::vector<double> lons;
    double cell_x = 0.0, cell_y = 0.0;  // the grid's spacing in degrees
    bool cells = false;                 // the places drawn as the grid's cells
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;
};

// The window around the places, with room at every side.
map_window find_map_window(const std::vector<map_place>& places);

// The frame within `area` that keeps a degree of longitude its true width at
// the middle latitude of `window` (within 1:4 and 4:1, so that a strip or a
// pole stays a map), centred.
rect fit_map_frame(const rect& area, const map_window& window);

// A step of 1, 2 or 5 times a power of ten giving about `intervals` across.
axis_scale degree_axis(double low, double high, double intervals);

}  // namespace calver::plot
