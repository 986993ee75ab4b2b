#include "plot/detail/map_cells.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace calver::plot {
namespace {

constexpr double kOverlap = 1.0;   // device units
constexpr double kEdgeStep = 1.0;  // degrees between points of a projected edge
constexpr marker kPlaceMarker = {"●", 1.4};
constexpr marker kPlaceRim = {"○", 1.4};

struct grid_node {
    int row, column;
    int colour;
};

struct cell_run {
    int row, first, last;
    int colour;
};

void set_colour(plstream& pls, int colour) {
    if (colour < 0) {
        pls.col0(kMissing);
    } else {
        pls.col1((colour + 0.5) / kColourSteps);
    }
}

// The grid's nodes with their colours, row by row from the south, west to
// east; a node given twice keeps its first.
std::vector<grid_node> grid_nodes(const map_content& content, const map_window& w,
                                  const axis_scale& values, double& lon0, double& lat0) {
    lon0 = *std::min_element(w.lons.begin(), w.lons.end());
    lat0 = INFINITY;
    for (const map_place& place : content.places)
        lat0 = std::min(lat0, place.lat);
    std::vector<grid_node> nodes;
    for (std::size_t k = 0; k < content.places.size(); ++k) {
        nodes.push_back({static_cast<int>(std::lround((content.places[k].lat - lat0) / w.cell_y)),
                         static_cast<int>(std::lround((w.lons[k] - lon0) / w.cell_x)),
                         colour_step(content.places[k].value, values)});
    }
    std::stable_sort(nodes.begin(), nodes.end(), [](const grid_node& a, const grid_node& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    nodes.erase(std::unique(nodes.begin(), nodes.end(),
                            [](const grid_node& a, const grid_node& b) {
                                return a.row == b.row && a.column == b.column;
                            }),
                nodes.end());
    return nodes;
}

std::vector<cell_run> runs_of(const std::vector<grid_node>& nodes) {
    std::vector<cell_run> runs;
    for (const grid_node& n : nodes) {
        if (!runs.empty() && runs.back().row == n.row && runs.back().last + 1 == n.column &&
            runs.back().colour == n.colour) {
            runs.back().last = n.column;
        } else {
            runs.push_back({n.row, n.column, n.column, n.colour});
        }
    }
    return runs;
}

// A run's outline from lon a to b and lat s to n, projected; its edges
// along the parallels in steps of kEdgeStep where they are curved.
void fill_area(plstream& pls, const map_window& w, double a, double b, double s, double n) {
    std::vector<PLFLT> x, y;
    const bool curved = w.projection != map_projection::lon_lat;
    const int steps = curved ? std::max(1, static_cast<int>(std::ceil((b - a) / kEdgeStep))) : 1;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(side == 0 ? i : steps - i) / steps;
            double px = 0, py = 0;
            project(w, a + (b - a) * t, side == 0 ? s : n, px, py);
            x.push_back(px);
            y.push_back(py);
        }
    }
    pls.fill(static_cast<PLINT>(x.size()), x.data(), y.data());
}

}  // namespace

int colour_step(double value, const axis_scale& values) {
    if (!std::isfinite(value)) return -1;
    const double at = std::clamp((value - values.low) / (values.high - values.low), 0.0, 1.0);
    return std::min(kColourSteps - 1, static_cast<int>(at * kColourSteps));
}

void draw_grid_cells(painter& p, const map_content& content, const map_window& w,
                     const axis_scale& values, double world_per_unit) {
    double lon0 = 0, lat0 = 0;
    const std::vector<cell_run> runs = runs_of(grid_nodes(content, w, values, lon0, lat0));
    plstream& pls = p.stream();
    p.pen(0.0);
    const bool polar = w.projection != map_projection::lon_lat;
    const double overlap = kOverlap * world_per_unit;
    // Each run reaches over its east and north neighbours, which are drawn
    // after it and cover the overlap.
    const double d_lat = polar ? overlap / kRadian : overlap;
    // Copies a turn of the earth to either side fill what lies across the
    // window's edge; drawn after the rest, as they are the neighbours east
    // of the edge's cells.
    for (double shift : {0.0, -360.0, 360.0}) {
        if (polar && shift != 0.0) break;
        for (const cell_run& run : runs) {
            const double s = std::max(-90.0, lat0 + (run.row - 0.5) * w.cell_y);
            const double n = std::min(90.0, lat0 + (run.row + 0.5) * w.cell_y + d_lat);
            const double r = polar ? polar_radius((s + n) / 2.0) : 1.0;
            const double d_lon =
                polar ? std::min(w.cell_x / 2.0, overlap / (std::max(r, 1e-6) * kRadian)) : overlap;
            const double a = lon0 + (run.first - 0.5) * w.cell_x + shift;
            const double b = lon0 + (run.last + 0.5) * w.cell_x + d_lon + shift;
            if (polar || (a < w.x1 && b > w.x0)) {
                set_colour(pls, run.colour);
                fill_area(pls, w, a, b, s, n);
            }
        }
    }
}

void draw_markers(painter& p, const map_content& content, const map_window& w,
                  const axis_scale& values) {
    plstream& pls = p.stream();
    p.size_text(kPlaceMarker.scale);
    for (std::size_t i = 0; i < content.places.size(); ++i) {
        PLFLT mx = 0, my = 0;
        project(w, w.lons[i], content.places[i].lat, mx, my);
        set_colour(pls, colour_step(content.places[i].value, values));
        pls.string(1, &mx, &my, kPlaceMarker.glyph);
        pls.col0(kInk);
        pls.string(1, &mx, &my, kPlaceRim.glyph);
    }
}

}  // namespace calver::plot
