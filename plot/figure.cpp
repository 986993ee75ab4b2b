// The map of a study.
#include "plot/figure.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "plot/painter.hpp"

namespace calver::plot {
namespace {

// Palettes, each as control points from the low end to the high end: for
// values around a threshold at 0, red through near-white to blue (readable
// with the common colour vision deficiencies, both ends dark in grey); for
// values that only grow, dark violet through blue and green to yellow,
// lighter all the way.
struct palette_point {
    double at, r, g, b;
};
constexpr std::array<palette_point, 5> kDiverging = {{{0.0, 178, 24, 43},
                                                      {0.25, 239, 138, 98},
                                                      {0.5, 247, 247, 247},
                                                      {0.75, 103, 169, 207},
                                                      {1.0, 33, 102, 172}}};
constexpr std::array<palette_point, 5> kSequential = {{{0.0, 68, 1, 84},
                                                       {0.25, 59, 82, 139},
                                                       {0.5, 33, 145, 140},
                                                       {0.75, 94, 201, 98},
                                                       {1.0, 253, 231, 37}}};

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

const char* const kMapData = "globe";  // PLplot's coastlines (Natural Earth)
constexpr marker kSkillMark = {"•", 0.9};
// Beside a map: its colour bar, tick labels and name.
constexpr double kColourBarRoom = 10.0;

void map_legend(painter& p) {
    p.head_legend({{legend_kind::symbol, kInk, &kSkillMark,
                    "5th percentile above 0 (skill in 95 % of the replicates); the colour is the "
                    "value"}});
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

// The map and its colour bar in `area`.
void map_panel(painter& p, const rect& area, const map_content& content) {
    const double t = p.layout().text;
    std::vector<double> lons, lats, values;
    for (const map_place& place : content.places) {
        lons.push_back(place.lon);
        lats.push_back(place.lat);
        values.push_back(place.value);
    }
    lons = map_longitudes(std::move(lons));
    const auto [lon_lo, lon_hi] = std::minmax_element(lons.begin(), lons.end());
    const auto [lat_lo, lat_hi] = std::minmax_element(lats.begin(), lats.end());
    // Cells where the places fill a regular grid (a quarter of its nodes at
    // least); a grid with one column or one row takes its spacing from the
    // other. Scattered places are markers.
    const double dx = grid_spacing(lons), dy = grid_spacing(lats);
    double cell_x = dx > 0 ? dx : dy, cell_y = dy > 0 ? dy : dx;
    if (cell_x > 0 && cell_y > 0) {
        const double nodes = (std::round((*lon_hi - *lon_lo) / cell_x) + 1.0) *
                             (std::round((*lat_hi - *lat_lo) / cell_y) + 1.0);
        if (static_cast<double>(content.places.size()) < 0.25 * nodes) cell_x = cell_y = 0.0;
    }
    bool cells = cell_x > 0 && cell_y > 0;
    const double pad_x = std::max({cells ? cell_x : 0.0, 0.1 * (*lon_hi - *lon_lo), 0.5});
    const double pad_y = std::max({cells ? cell_y : 0.0, 0.1 * (*lat_hi - *lat_lo), 0.5});
    const double lon_floor = *lon_lo >= 0.0 && *lon_hi > 180.0 ? 0.0 : -180.0;
    double west = std::max(lon_floor, *lon_lo - pad_x);
    double east = std::min(lon_floor + 360.0, *lon_hi + pad_x);
    double south = std::max(-90.0, *lat_lo - pad_y), north = std::min(90.0, *lat_hi + pad_y);

    // The frame keeps a degree of longitude its true width at the middle
    // latitude (within 1:4 and 4:1, so that a strip or a pole stays a map),
    // and leaves room at the right for the colour bar.
    rect frame = frame_in({area.x0, area.x1 - kColourBarRoom * t, area.y0, area.y1}, t);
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
    // Cells too small to see are drawn as markers.
    if (cells && cell_x / (east - west) * (frame.x1 - frame.x0) < 3.0) cells = false;
    const axis_scale xs = degree_axis(west, east, 5.0);
    const axis_scale ys = degree_axis(south, north, 5.0);
    char line[200];
    std::snprintf(line, sizeof line,
                  "panel MAP window %.4f %.4f %.4f %.4f viewport %.4f %.4f %.4f %.4f", west, east,
                  south, north, normalised(frame.x0, p.layout().width),
                  normalised(frame.x1, p.layout().width), normalised(frame.y0, p.layout().height),
                  normalised(frame.y1, p.layout().height));
    p.report() << line << '\n';
    p.stream().vpor(normalised(frame.x0, p.layout().width), normalised(frame.x1, p.layout().width),
                    normalised(frame.y0, p.layout().height),
                    normalised(frame.y1, p.layout().height));
    p.stream().wind(west, east, south, north);
    p.labels().year_decimals = xs.decimals;
    p.labels().value_decimals = ys.decimals;

    // The colours: centred on 0, or over the values' own range.
    axis_scale vs = value_scale(values, content.diverging);
    if (content.diverging) {
        const double m = std::max(std::fabs(vs.low), std::fabs(vs.high));
        vs.low = -m;
        vs.high = m;
    }
    const auto& palette = content.diverging ? kDiverging : kSequential;
    std::array<PLFLT, 5> at{}, r{}, g{}, b{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        at[i] = palette[i].at;
        r[i] = palette[i].r / 255.0;
        g[i] = palette[i].g / 255.0;
        b[i] = palette[i].b / 255.0;
    }
    p.stream().scmap1n(256);
    p.stream().scmap1l(true, static_cast<PLINT>(palette.size()), at.data(), r.data(), g.data(),
                       b.data(), nullptr);
    auto colour_of = [&](double v) {
        return std::clamp((v - vs.low) / (vs.high - vs.low), 0.0, 1.0);
    };

    p.pen(0.0);
    const double cell_units = cells ? cell_x / (east - west) * (frame.x1 - frame.x0) : 0.0;
    for (std::size_t i = 0; i < content.places.size(); ++i) {
        const map_place& place = content.places[i];
        const double lon = lons[i];
        if (std::isfinite(place.value)) {
            p.stream().col1(colour_of(place.value));
        } else {
            p.stream().col0(kMissing);
        }
        if (cells) {
            std::array<PLFLT, 4> px = {lon - cell_x / 2, lon + cell_x / 2, lon + cell_x / 2,
                                       lon - cell_x / 2};
            std::array<PLFLT, 4> py = {place.lat - cell_y / 2, place.lat - cell_y / 2,
                                       place.lat + cell_y / 2, place.lat + cell_y / 2};
            p.stream().fill(4, px.data(), py.data());
        } else {
            p.size_text(1.4);
            PLFLT mx = lon, my = place.lat;
            p.stream().string(1, &mx, &my, "●");
        }
    }
    p.stream().col0(kInk);
    p.pen(kGridWidth * 1.5);
    p.stream().map(nullptr, kMapData, west, east, south, north);
    // The marks of skill: no larger than half a cell, and none on cells too
    // small to carry one without hiding their colour.
    const double mark_scale =
        cells ? std::min(kSkillMark.scale, 0.5 * cell_units / t) : kSkillMark.scale;
    if (content.diverging && (!cells || cell_units >= 6.0)) {
        p.size_text(mark_scale);
        for (std::size_t i = 0; i < content.places.size(); ++i) {
            if (!(content.places[i].p05 > 0.0f)) continue;
            PLFLT mx = lons[i], my = content.places[i].lat;
            p.stream().string(1, &mx, &my, kSkillMark.glyph);
        }
    }
    p.pen(kFrameWidth);
    p.size_text(kTickScale);
    p.stream().box("bcnsto", xs.step, 0, "bcnstvo", ys.step, 0);
    p.size_text(1.0);
    p.stream().mtex("b", 2.75, 0.5, 0.5, "Longitude (degrees east)");
    p.stream().mtex("l", 4.5, 0.5, 0.5, "Latitude (degrees north)");

    // The colour bar: the palette from the lowest value to the highest.
    const rect bar = {frame.x1 + 2.0 * t, frame.x1 + 3.2 * t, frame.y0, frame.y1};
    std::snprintf(
        line, sizeof line, "panel COLORBAR window 0 1 %.3f %.3f viewport %.4f %.4f %.4f %.4f",
        vs.low, vs.high, normalised(bar.x0, p.layout().width), normalised(bar.x1, p.layout().width),
        normalised(bar.y0, p.layout().height), normalised(bar.y1, p.layout().height));
    p.report() << line << '\n';
    p.stream().vpor(normalised(bar.x0, p.layout().width), normalised(bar.x1, p.layout().width),
                    normalised(bar.y0, p.layout().height), normalised(bar.y1, p.layout().height));
    p.stream().wind(0.0, 1.0, vs.low, vs.high);
    constexpr int kBands = 64;
    for (int i = 0; i < kBands; ++i) {
        const double v0 = vs.low + (vs.high - vs.low) * i / kBands;
        const double v1 = vs.low + (vs.high - vs.low) * (i + 1) / kBands;
        p.stream().col1((i + 0.5) / kBands);
        std::array<PLFLT, 4> px = {0.0, 1.0, 1.0, 0.0};
        std::array<PLFLT, 4> py = {v0, v0, v1, v1};
        p.stream().fill(4, px.data(), py.data());
    }
    p.labels().value_decimals = vs.decimals;
    p.stream().col0(kInk);
    p.pen(kFrameWidth);
    p.size_text(kTickScale);
    p.stream().box("bc", 0, 0, "bcmtvo", vs.step, 0);
    p.size_text(1.0);
    p.stream().mtex("r", p.axis_name_offset(vs), 0.5, 0.5, escaped(content.value_label).c_str());
}

}  // namespace

void draw_map(const figure_page& page, const map_content& content, std::ostream& report) {
    painter p(page, false, report);
    p.start_page(content.title);
    if (content.diverging) map_legend(p);
    map_panel(p, p.body(), content);
}

}  // namespace calver::plot
