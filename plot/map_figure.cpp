// A map of one statistic of a study's records: each record's value as a
// coloured cell of a regular grid or a marker, over PLplot's coastlines, with
// a colour bar, and for RE and CE the records with skill marked.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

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

void map_legend(painter& p) {
    p.head_legend({{legend_kind::symbol, kInk, &kSkillMark,
                    "5th percentile above 0 (skill in 95 % of the replicates); the colour is the "
                    "value"}});
}

// The map's frame and window, reported as panel MAP.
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
    p.stream().vpor(normalised(frame.x0, page.width), normalised(frame.x1, page.width),
                    normalised(frame.y0, page.height), normalised(frame.y1, page.height));
    p.stream().wind(w.west, w.east, w.south, w.north);
    p.labels().year_decimals = xs.decimals;
    p.labels().value_decimals = ys.decimals;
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
    p.stream().scmap1n(256);
    p.stream().scmap1l(true, static_cast<PLINT>(palette.size()), at.data(), r.data(), g.data(),
                       b.data(), nullptr);
    return vs;
}

// Every place in the colour of its value, grey without one: a cell or a dot.
void draw_places(painter& p, const map_content& content, const map_window& w,
                 const axis_scale& vs) {
    auto colour_of = [&](double v) {
        return std::clamp((v - vs.low) / (vs.high - vs.low), 0.0, 1.0);
    };
    plstream& pls = p.stream();
    p.pen(0.0);
    for (std::size_t i = 0; i < content.places.size(); ++i) {
        const map_place& place = content.places[i];
        const double lon = w.lons[i];
        if (std::isfinite(place.value)) {
            pls.col1(colour_of(place.value));
        } else {
            pls.col0(kMissing);
        }
        if (w.cells) {
            std::array<PLFLT, 4> px = {lon - w.cell_x / 2, lon + w.cell_x / 2, lon + w.cell_x / 2,
                                       lon - w.cell_x / 2};
            std::array<PLFLT, 4> py = {place.lat - w.cell_y / 2, place.lat - w.cell_y / 2,
                                       place.lat + w.cell_y / 2, place.lat + w.cell_y / 2};
            pls.fill(4, px.data(), py.data());
        } else {
            p.size_text(1.4);
            PLFLT mx = lon, my = place.lat;
            pls.string(1, &mx, &my, "●");
        }
    }
}

void draw_coastlines(painter& p, const map_window& w) {
    p.stream().col0(kInk);
    p.pen(kGridWidth * 1.5);
    p.stream().map(nullptr, kMapData, w.west, w.east, w.south, w.north);
}

// The marks of skill: no larger than half a cell (`cell_units` wide on the
// page), and none on cells too small to carry one without hiding their
// colour.
void mark_skill(painter& p, const map_content& content, const map_window& w, double cell_units) {
    const double t = p.layout().text;
    const double mark_scale =
        w.cells ? std::min(kSkillMark.scale, 0.5 * cell_units / t) : kSkillMark.scale;
    const bool room = !w.cells || cell_units >= 6.0;
    if (!room) return;
    p.size_text(mark_scale);
    for (std::size_t i = 0; i < content.places.size(); ++i) {
        if (!(content.places[i].p05 > 0.0f)) continue;
        PLFLT mx = w.lons[i], my = content.places[i].lat;
        p.stream().string(1, &mx, &my, kSkillMark.glyph);
    }
}

void close_map(painter& p, const axis_scale& xs, const axis_scale& ys) {
    p.pen(kFrameWidth);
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
    map_window w = find_map_window(content.places);
    // Room at the right for the colour bar.
    const rect frame =
        fit_map_frame(frame_in({area.x0, area.x1 - kColourBarRoom * t, area.y0, area.y1}, t), w);
    // Cells too small to see are drawn as markers.
    const double cell_width = w.cell_x / (w.east - w.west) * (frame.x1 - frame.x0);
    if (w.cells && cell_width < 3.0) w.cells = false;
    const double cell_units = w.cells ? cell_width : 0.0;
    const axis_scale xs = degree_axis(w.west, w.east, 5.0);
    const axis_scale ys = degree_axis(w.south, w.north, 5.0);

    open_map(p, w, frame, xs, ys);
    const axis_scale vs = colour_scale(p, content);
    draw_places(p, content, w, vs);
    draw_coastlines(p, w);
    if (content.diverging) mark_skill(p, content, w, cell_units);
    close_map(p, xs, ys);
    colour_bar(p, frame, vs, content.value_label);
}

}  // namespace

void draw_map(const figure_page& page, const map_content& content, std::ostream& report) {
    painter p(page, false, report);
    p.start_page(content.title);
    if (content.diverging) map_legend(p);
    map_panel(p, p.body(), content);
}

}  // namespace calver::plot
