#include "plot/detail/map_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace calver::plot {
namespace {

// The places lie on a regular grid when each coordinate is its least value
// plus a whole number of one spacing; the spacing then, else 0.
double grid_spacing(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    if (values.size() < 2) return 0.0;
    double step = INFINITY;
    for (std::size_t i = 1; i < values.size(); ++i)
        step = std::min(step, values[i] - values[i - 1]);
    for (double v : values) {
        const double k = (v - values.front()) / step;
        if (std::fabs(k - std::round(k)) > 1e-6) return 0.0;
    }
    return step;
}

// Longitudes as the map draws them: from -180 to 180, or, where the places
// lie across the antimeridian (their widest gap between neighbours spans it),
// from 0 to 360 so that they stand together.
std::vector<double> map_longitudes(std::vector<double> lons) {
    std::vector<double> sorted = lons;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.size() < 2) return lons;
    double widest_inside = 0.0;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        widest_inside = std::max(widest_inside, sorted[i] - sorted[i - 1]);
    const bool across = widest_inside > sorted.front() + 360.0 - sorted.back();
    if (across)
        for (double& lon : lons)
            if (lon < 0.0) lon += 360.0;
    return lons;
}

}  // namespace

map_window find_map_window(const std::vector<map_place>& places) {
    map_window w;
    std::vector<double> lats;
    for (const map_place& p : places) {
        w.lons.push_back(p.lon);
        lats.push_back(p.lat);
    }
    w.lons = map_longitudes(std::move(w.lons));
    const auto [lon_lo, lon_hi] = std::minmax_element(w.lons.begin(), w.lons.end());
    const auto [lat_lo, lat_hi] = std::minmax_element(lats.begin(), lats.end());
    // Cells where the places fill a regular grid (a quarter of its nodes at
    // least); a grid with one column or one row takes its spacing from the
    // other. Scattered places are markers.
    const double dx = grid_spacing(w.lons), dy = grid_spacing(lats);
    w.cell_x = dx > 0 ? dx : dy;
    w.cell_y = dy > 0 ? dy : dx;
    if (w.cell_x > 0 && w.cell_y > 0) {
        const double nodes = (std::round((*lon_hi - *lon_lo) / w.cell_x) + 1.0) *
                             (std::round((*lat_hi - *lat_lo) / w.cell_y) + 1.0);
        if (static_cast<double>(places.size()) < 0.25 * nodes) w.cell_x = w.cell_y = 0.0;
    }
    w.cells = w.cell_x > 0 && w.cell_y > 0;
    const double pad_x = std::max({w.cells ? w.cell_x : 0.0, 0.1 * (*lon_hi - *lon_lo), 0.5});
    const double pad_y = std::max({w.cells ? w.cell_y : 0.0, 0.1 * (*lat_hi - *lat_lo), 0.5});
    const double lon_floor = *lon_lo >= 0.0 && *lon_hi > 180.0 ? 0.0 : -180.0;
    w.west = std::max(lon_floor, *lon_lo - pad_x);
    w.east = std::min(lon_floor + 360.0, *lon_hi + pad_x);
    w.south = std::max(-90.0, *lat_lo - pad_y);
    w.north = std::min(90.0, *lat_hi + pad_y);
    return w;
}

rect fit_map_frame(const rect& area, const map_window& window) {
    const double west = window.west, east = window.east;
    const double south = window.south, north = window.north;
    rect frame = area;
    const double aspect = std::clamp(
        (east - west) * std::max(0.05, std::cos((south + north) / 2.0 * 3.14159265358979 / 180.0)) /
            (north - south),
        0.25, 4.0);
    const double fw = frame.x1 - frame.x0, fh = frame.y1 - frame.y0;
    if (fw / fh > aspect) {
        const double w = fh * aspect;
        frame.x0 += (fw - w) / 2.0;
        frame.x1 = frame.x0 + w;
    } else {
        const double h = fw / aspect;
        frame.y0 += (fh - h) / 2.0;
        frame.y1 = frame.y0 + h;
    }
    return frame;
}

// A step of 1, 2 or 5 times a power of ten giving about `intervals` across.
axis_scale degree_axis(double low, double high, double intervals) {
    const double rough = (high - low) / intervals;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {2.0, 5.0, 10.0})
        if (step < rough) step = m * power;
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return {low, high, step, decimals};
}

}  // namespace calver::plot
