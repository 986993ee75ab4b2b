#pragma once
// Where a map lies: its domain in degrees, whether its places are the cells
// of a regular grid or markers, its projection, and its frame on the page.

#include <numbers>
#include <vector>

#include "plot/figure.hpp"
#include "plot/painter.hpp"
#include "plot/scales.hpp"

namespace calver::plot {

// Longitude and latitude as they are (a degree of longitude drawn its true
// width at the middle latitude), or polar stereographic for a domain poleward
// of kPolarLatitude, where the first would stretch the parallels out of
// shape.
enum class map_projection { lon_lat, polar_north, polar_south };

inline constexpr double kPolarLatitude = 55.0;

// Radians in a degree.
inline constexpr double kRadian = std::numbers::pi / 180.0;

// The distance from the pole on the polar stereographic plane, in radii of
// the earth: true at the pole.
double polar_radius(double lat);

struct map_window {
    // The places' longitudes as drawn: from -180 to 180, or from 0 to 360
    // where they lie across the antimeridian.
    std::vector<double> lons;
    double cell_x = 0.0, cell_y = 0.0;  // the grid's spacing in degrees
    bool cells = false;                 // the places drawn as the grid's cells
    // The domain in degrees: the places with room at every side.
    double west = 0.0, east = 0.0, south = 0.0, north = 0.0;
    map_projection projection = map_projection::lon_lat;
    double central_lon = 0.0;  // polar: the meridian straight down from the pole
    // PLplot's window: degrees for lon_lat; for a polar map the projected
    // plane, in radii of the earth, with the pole at 0,0.
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
};

// The window around the places, with room at every side.
map_window find_map_window(const std::vector<map_place>& places);

// A point of the map in PLplot's window.
void project(const map_window& w, double lon, double lat, double& x, double& y);

// The frame within `area` that keeps the window's proportions (within 1:4
// and 4:1 for longitude and latitude, so that a strip stays a map), centred.
rect fit_map_frame(const rect& area, const map_window& window);

// A step of 1, 2 or 5 times a power of ten giving about `intervals` across.
axis_scale degree_axis(double low, double high, double intervals);

}  // namespace calver::plot
