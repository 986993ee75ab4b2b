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
// from 0 to 360 so that they stand together. Whether it wrapped them.
bool map_longitudes(std::vector<double>& lons) {
    std::vector<double> sorted = lons;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() < 2) return false;
    double widest_inside = 0.0;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        widest_inside = std::max(widest_inside, sorted[i] - sorted[i - 1]);
    const bool across = widest_inside > sorted.front() + 360.0 - sorted.back() + 1e-9;
    if (across)
        for (double& lon : lons)
            if (lon < 0.0) lon += 360.0;
    return across;
}

// The projected window: every corner and edge of the domain, sampled.
void polar_window(map_window& w) {
    w.x0 = w.y0 = INFINITY;
    w.x1 = w.y1 = -INFINITY;
    constexpr int kSteps = 360;
    for (int i = 0; i <= kSteps; ++i) {
        const double lon = w.west + (w.east - w.west) * i / kSteps;
        for (double lat : {w.south, w.north}) {
            double x = 0, y = 0;
            project(w, lon, lat, x, y);
            w.x0 = std::min(w.x0, x), w.x1 = std::max(w.x1, x);
            w.y0 = std::min(w.y0, y), w.y1 = std::max(w.y1, y);
        }
    }
}

}  // namespace

double polar_radius(double lat) {
    return 2.0 * std::tan((90.0 - std::fabs(lat)) / 2.0 * kRadian);
}

void project(const map_window& w, double lon, double lat, double& x, double& y) {
    if (w.projection == map_projection::lon_lat) {
        x = lon;
        y = lat;
        return;
    }
    const double r = polar_radius(lat);
    const double a = (lon - w.central_lon) * kRadian;
    x = r * std::sin(a);
    // The central meridian runs down from the north pole, up from the south.
    y = w.projection == map_projection::polar_north ? -r * std::cos(a) : r * std::cos(a);
}

map_window find_map_window(const std::vector<map_place>& places) {
    map_window w;
    std::vector<double> lats;
    for (const map_place& p : places) {
        w.lons.push_back(p.lon);
        lats.push_back(p.lat);
    }
    const bool across = map_longitudes(w.lons);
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
    const double lon_floor = across || (*lon_lo >= 0.0 && *lon_hi > 180.0) ? 0.0 : -180.0;
    w.west = std::max(lon_floor, *lon_lo - pad_x);
    w.east = std::min(lon_floor + 360.0, *lon_hi + pad_x);
    w.south = std::max(-90.0, *lat_lo - pad_y);
    w.north = std::min(90.0, *lat_hi + pad_y);
    // A domain poleward of kPolarLatitude on one side is seen from above its
    // pole; one that spans half the longitudes or more, whole around it.
    const bool north = *lat_lo >= kPolarLatitude, south = *lat_hi <= -kPolarLatitude;
    if (!north && !south) {
        w.x0 = w.west, w.x1 = w.east, w.y0 = w.south, w.y1 = w.north;
        return w;
    }
    w.projection = north ? map_projection::polar_north : map_projection::polar_south;
    if (w.east - w.west >= 180.0) {
        w.west = -180.0, w.east = 180.0, w.central_lon = 0.0;
        if (north) w.north = 90.0;
        if (south) w.south = -90.0;
    } else {
        w.central_lon = (w.west + w.east) / 2.0;
    }
    polar_window(w);
    return w;
}

rect fit_map_frame(const rect& area, const map_window& window) {
    const double west = window.west, east = window.east;
    const double south = window.south, north = window.north;
    rect frame = area;
    const double aspect =
        window.projection != map_projection::lon_lat
            ? (window.x1 - window.x0) / (window.y1 - window.y0)
            : std::clamp((east - west) * std::max(0.05, std::cos((south + north) / 2.0 * kRadian)) /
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

// A step of 1, 2 or 5 times a power of ten giving about `intervals` across;
// from 10 degrees on, one that divides a right angle or a half turn.
axis_scale degree_axis(double low, double high, double intervals) {
    const double rough = (high - low) / intervals;
    if (rough >= 10.0) {
        double step = 180.0;
        for (double s : {90.0, 60.0, 45.0, 30.0, 15.0, 10.0})
            if (s >= rough) step = s;
        return {low, high, step, 0};
    }
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {2.0, 5.0, 10.0})
        if (step < rough) step = m * power;
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return {low, high, step, decimals};
}

}  // namespace calver::plot
