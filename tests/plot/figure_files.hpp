#pragma once
// What the plot tests read back from calver_plot: its report of the panels on
// standard output, the SVG it writes with PLplot's svg device, and the pixels
// of a PNG.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace calver::testing {

// One "panel NAME window X0 X1 Y0 Y1 viewport VX0 VX1 VY0 VY1" line.
struct panel_report {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;      // the axes' ranges
    double vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;  // the frame, fractions of the page
};

// The panels by name; a line of another shape fails the calling test. A
// map's "projection MAP NAME central_lon LON" line is read by
// read_projection.
std::map<std::string, panel_report> read_report(const std::string& out);

// A map's projection as its report names it (lon_lat,
// polar_stereographic_north or polar_stereographic_south), "" without one.
std::string read_projection(const std::string& out);

using point = std::pair<double, double>;

// The parts of PLplot's SVG the tests look at. The svg device writes
//   <svg width="Wpt" height="Hpt" viewBox="0 0 W H">
//     <g transform="matrix(1 0 0 -1 0 H)"> ... </g>
// so inside the group a point (X, Y) is X units from the left and Y units from
// the bottom of a W x H page. Lines are <polyline fill="none" points="...">,
// filled polygons <polyline fill="#RRGGBB" points="..."> (the first point
// repeated at the end), and text <text transform="matrix(a b c d X Y)"> with
// its characters as &#x..; references in a <tspan>.
struct svg_polyline {
    std::size_t order = 0;  // position among the drawn elements: later lies on top
    std::string stroke;
    std::string fill;  // "none" for a line
    std::vector<point> points;
};

struct svg_text {
    std::size_t order = 0;
    std::string text;  // UTF-8
    point at;          // the anchor: X and Y of its transform
};

struct svg_figure {
    double width = 0, height = 0;  // the viewBox
    std::string group_transform;
    std::vector<svg_polyline> polylines;
    std::vector<svg_text> texts;
};

svg_figure read_svg(const std::string& text);

// Where PLplot puts the value `v` of the year `x` in a panel, in the group's
// units: the window maps linearly onto the frame, the frame's fractions onto
// the page.
point page_point(const svg_figure& svg, const panel_report& panel, double x, double v);

// Whether two points lie within `tolerance` units of each other in both
// directions. PLplot draws on its own integer grid, finer than a tenth of a
// unit here, and the svg device writes two decimals.
bool near(const point& a, const point& b, double tolerance = 0.1);

// A line through `points` in this order (either way along it), or a filled
// polygon with these corners (from any corner, either way round); nullptr when
// the SVG draws none.
const svg_polyline* find_line(const svg_figure& svg, const std::vector<point>& points);
const svg_polyline* find_polygon(const svg_figure& svg, const std::vector<point>& corners);

// The filled polygon seen at `at`: the last drawn that holds it; nullptr for
// none.
const svg_polyline* fill_at(const svg_figure& svg, const point& at);

// The sizes from a PNG's IHDR chunk, and its pixels as 0xRRGGBB, row by row
// from the top (8-bit RGB or RGBA, not interlaced: what cairo writes).
struct png_image {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x]; }
};

// Throws std::runtime_error for what it cannot read; `with_pixels` false reads
// only the sizes.
png_image read_png(const std::string& bytes, bool with_pixels = true);

// Whether read_png can read pixels: it needs zlib, which the build may lack.
bool png_pixels_readable();

}  // namespace calver::testing
