// A map of one statistic of a study's records: each record's value as a
// coloured cell of a regular grid or a marker, over PLplot's coastlines, with
// a colour bar, and for RE and CE the records with skill marked; places
// without a value in a grey no palette has, counted in the legend.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "plot/detail/map_cells.hpp"
#include "plot/detail/map_geometry.hpp"
#include "plot/figure.hpp"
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

const char* const kMapData = "globe";  // PLplot's coastlines (Natural Earth)
constexpr marker kSkillMark = {"•", 0.9};

// Beside a map: its colour bar, tick labels and name.
constexpr double kColourBarRoom = 10.0;

// The projection PLplot's map callbacks draw in: they take no data of
// their own.
map_window g_projected;

extern "C" void to_projection(PLINT n, PLFLT* x, PLFLT* y) {
    for (PLINT i = 0; i < n; ++i) {
        double px = 0, py = 0;
        project(g_projected, x[i], y[i], px, py);
        x[i] = px;
        y[i] = py;
    }
}

std::size_t places_without_value(const map_content& content) {
    return static_cast<std::size_t>(
        std::count_if(content.places.begin(), content.places.end(),
                      [](const map_place& place) { return !std::isfinite(place.value); }));
}

// The marks of skill and the places without a value, where there are any.
void map_legend(painter& p, const map_content& content) {
    std::vector<legend_entry> entries;
    if (content.mark_skill) {
        entries.push_back({legend_kind::symbol, kInk, &kSkillMark,
                           "5th percentile above 0 (skill in 95 % of the replicates); the colour "
                           "is the value"});
    }
    const std::size_t absent = places_without_value(content);
    if (absent > 0) {
        entries.push_back(
            {legend_kind::band, kMissing, nullptr,
             "no value: " + std::to_string(absent) + (absent == 1 ? " place" : " places")});
    }
    if (!entries.empty()) p.head_legend(entries);
}

const char* projection_name(map_projection projection) {
    switch (projection) {
        case map_projection::polar_north:
            return "polar_stereographic_north";
        case map_projection::polar_south:
            return "polar_stereographic_south";
        case map_projection::lon_lat:
            break;
    }
    return "lon_lat";
}

// The map's frame and domain, reported as panel MAP, its projection on the
// next line.
void open_map(painter& p, const map_window& w, const rect& frame, const axis_scale& xs,
              const axis_scale& ys) {
    const page_layout& page = p.layout();
    char line[200];
    std::snprintf(line, sizeof line,
                  "panel MAP window %.4f %.4f %.4f %.4f viewport %.4f %.4f %.4f %.4f", w.west,
                  w.east, w.south, w.north, normalised(frame.x0, page.width),
                  normalised(frame.x1, page.width), normalised(frame.y0, page.height),
                  normalised(frame.y1, page.height));
    p.report() << line << '\n';
    std::snprintf(line, sizeof line, "projection MAP %s central_lon %.4f",
                  projection_name(w.projection), w.central_lon);
    p.report() << line << '\n';
    p.stream().vpor(normalised(frame.x0, page.width), normalised(frame.x1, page.width),
                    normalised(frame.y0, page.height), normalised(frame.y1, page.height));
    p.stream().wind(w.x0, w.x1, w.y0, w.y1);
    p.labels().year_decimals = xs.decimals;
    p.labels().value_decimals = ys.decimals;
    p.labels().wrapped_longitude = w.east > 180.0;
}

// The colours: centred on 0, or over the values' own range. Sets PLplot's
// continuous palette and returns the values it spans.
axis_scale colour_scale(painter& p, const map_content& content) {
    std::vector<double> values;
    for (const map_place& place : content.places)
        values.push_back(place.value);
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
    p.stream().scmap1n(kColourSteps);
    p.stream().scmap1l(true, static_cast<PLINT>(palette.size()), at.data(), r.data(), g.data(),
                       b.data(), nullptr);
    return vs;
}

// Coastlines, and on a polar map the meridians and parallels under them,
// as there are no degree axes.
void draw_coastlines(painter& p, const map_window& w) {
    const bool polar = w.projection != map_projection::lon_lat;
    g_projected = w;
    PLMAPFORM_callback form = polar ? to_projection : nullptr;
    if (polar) {
        p.stream().col0(kGrid);
        p.pen(kGridWidth);
        p.stream().meridians(form, 30.0, 10.0, w.west, w.east, w.south, w.north);
    }
    p.stream().col0(kInk);
    p.pen(kGridWidth * 1.5);
    p.stream().map(form, kMapData, w.west, w.east, w.south, w.north);
}

// A grid cell's size on the page at latitude `lat`: its narrower side, in
// device units. On a polar map the cells narrow towards the pole.
double cell_units(const map_window& w, double lat, double world_per_unit) {
    if (w.projection == map_projection::lon_lat)
        return std::min(w.cell_x, w.cell_y) / world_per_unit;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    project(w, 0.0, lat, x0, y0);
    const double r = std::hypot(x0, y0);
    project(w, 0.0, lat + w.cell_y / 2.0, x1, y1);
    const double tall = 2.0 * std::fabs(std::hypot(x1, y1) - r);
    return std::min(tall, r * w.cell_x * kRadian) / world_per_unit;
}

// The marks of skill: no larger than half a cell, and none on cells too
// small to carry one without hiding their colour.
void mark_skill(painter& p, const map_content& content, const map_window& w,
                double world_per_unit) {
    const double t = p.layout().text;
    for (std::size_t i = 0; i < content.places.size(); ++i) {
        if (!(content.places[i].p05 > 0.0f)) continue;
        const double lat = content.places[i].lat;
        const double room = w.cells ? cell_units(w, lat, world_per_unit) : 2.0 * t;
        if (room < 6.0) continue;
        p.size_text(w.cells ? std::min(kSkillMark.scale, 0.5 * room / t) : kSkillMark.scale);
        PLFLT mx = 0, my = 0;
        project(w, w.lons[i], lat, mx, my);
        p.stream().string(1, &mx, &my, kSkillMark.glyph);
    }
}

void close_map(painter& p, const map_window& w, const axis_scale& xs, const axis_scale& ys) {
    p.pen(kFrameWidth);
    p.stream().col0(kInk);
    if (w.projection != map_projection::lon_lat) {
        p.stream().box("bc", 0, 0, "bc", 0, 0);
        return;
    }
    p.size_text(kTickScale);
    p.stream().box("bcnsto", xs.step, 0, "bcnstvo", ys.step, 0);
    p.size_text(1.0);
    p.stream().mtex("b", 2.75, 0.5, 0.5, "Longitude (degrees east)");
    p.stream().mtex("l", 4.5, 0.5, 0.5, "Latitude (degrees north)");
}

// The colour bar at the right of `frame`: the palette from the lowest value
// to the highest, reported as panel COLORBAR.
void colour_bar(painter& p, const rect& frame, const axis_scale& vs, const std::string& name) {
    const page_layout& page = p.layout();
    const double t = page.text;
    plstream& pls = p.stream();
    const rect bar = {frame.x1 + 2.0 * t, frame.x1 + 3.2 * t, frame.y0, frame.y1};
    char line[200];
    std::snprintf(line, sizeof line,
                  "panel COLORBAR window 0 1 %.3f %.3f viewport %.4f %.4f %.4f %.4f", vs.low,
                  vs.high, normalised(bar.x0, page.width), normalised(bar.x1, page.width),
                  normalised(bar.y0, page.height), normalised(bar.y1, page.height));
    p.report() << line << '\n';
    pls.vpor(normalised(bar.x0, page.width), normalised(bar.x1, page.width),
             normalised(bar.y0, page.height), normalised(bar.y1, page.height));
    pls.wind(0.0, 1.0, vs.low, vs.high);
    constexpr int kBands = 64;
    for (int i = 0; i < kBands; ++i) {
        const double v0 = vs.low + (vs.high - vs.low) * i / kBands;
        const double v1 = vs.low + (vs.high - vs.low) * (i + 1) / kBands;
        pls.col1((i + 0.5) / kBands);
        std::array<PLFLT, 4> px = {0.0, 1.0, 1.0, 0.0};
        std::array<PLFLT, 4> py = {v0, v0, v1, v1};
        pls.fill(4, px.data(), py.data());
    }
    p.labels().value_decimals = vs.decimals;
    pls.col0(kInk);
    p.pen(kFrameWidth);
    p.size_text(kTickScale);
    pls.box("bc", 0, 0, "bcmtvo", vs.step, 0);
    p.size_text(1.0);
    pls.mtex("r", p.axis_name_offset(vs), 0.5, 0.5, escaped(name).c_str());
}

// The map and its colour bar in `area`.
void map_panel(painter& p, const rect& area, const map_content& content) {
    const double t = p.layout().text;
    const map_window w = find_map_window(content.places);
    const bool polar = w.projection != map_projection::lon_lat;
    // Room at the right for the colour bar; a polar map has no degree axes
    // to leave room for at the left and below.
    rect room = {area.x0, area.x1 - kColourBarRoom * t, area.y0, area.y1};
    room = polar ? rect{room.x0 + 1.0 * t, room.x1, room.y0 + 1.0 * t, room.y1 - 1.0 * t}
                 : frame_in(room, t);
    const rect frame = fit_map_frame(room, w);
    const double world_per_unit = (w.x1 - w.x0) / (frame.x1 - frame.x0);
    const axis_scale xs = degree_axis(w.west, w.east, 5.0);
    const axis_scale ys = degree_axis(w.south, w.north, 5.0);

    open_map(p, w, frame, xs, ys);
    const axis_scale vs = colour_scale(p, content);
    if (w.cells) {
        draw_grid_cells(p, content, w, vs, world_per_unit);
    } else {
        draw_markers(p, content, w, vs);
    }
    draw_coastlines(p, w);
    if (content.mark_skill) mark_skill(p, content, w, world_per_unit);
    close_map(p, w, xs, ys);
    colour_bar(p, frame, vs, content.value_label);
}

}  // namespace

void draw_map(const figure_page& page, const map_content& content, std::ostream& report) {
    painter p(page, false, report);
    p.start_page(content.title);
    map_legend(p, content);
    map_panel(p, p.body(), content);
}

}  // namespace calver::plot
