/*
 * Draws figure pages through one PLplot stream, whose colour, line style, pen, text size, viewport
 * and window carry over from call to call. The constructor fixes device, size and palette, and
 * start_page must follow before text is sized, since it measures the millimetres that size_text
 * needs. A panel is opened (viewport, window, grid), drawn into with band, polyline or horizontal,
 * then closed with its frame and names on top. Title and legend calls switch to a whole-page
 * window, so they belong outside an open panel. labels_ is shared between PLplot's label callback
 * and axis_name_offset.
 */
#include "plot/painter.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "plot/output_file.hpp"

namespace calver::plot {
namespace {

// PLplot ends the program itself after a failure of its own (a file it cannot
// write, a device that does not start); the unfinished figure goes first.
int on_plplot_exit(const char* message) {
    output_file::remove_pending();
    std::fprintf(stderr, "calver_plot: PLplot stopped: %s\n", message);
    std::fflush(stderr);
    // PLplot ends the program with this number as its exit status.
    return 2;
}

}  // namespace

std::vector<rect> grid(const rect& area, int rows, int columns) {
    std::vector<rect> cells;
    // With an area 300 wide and 200 high from (0, 0), 2 rows and 3 columns give cells of 100 by
    // 100; the fifth cell (r = 1, c = 1) spans x 100 to 200 and y 0 to 100. The cell at row r and
    // column c has index r * columns + c.
    const double w = (area.x1 - area.x0) / columns;
    const double h = (area.y1 - area.y0) / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // y grows upwards, so row 0 hangs from y1 and later rows step down.
            const double top = area.y1 - r * h;
            cells.push_back({area.x0 + c * w, area.x0 + (c + 1) * w, top - h, top});
        }
    }
    return cells;
}

rect frame_in(const rect& cell, double text) {
    // The margins are multiples of the text height, so they grow and shrink with the labels they
    // must hold.
    return {cell.x0 + kCellLeft * text, cell.x1 - kCellRight * text, cell.y0 + kCellBottom * text,
            cell.y1 - kCellTop * text};
}

double normalised(double units, double page) {
    // For example, 100 units on a page of 1200 is 0.08333..., which becomes 0.0833.
    return std::round(units / page * 1e4) / 1e4;
}

int default_height(bool study) {
    return study ? static_cast<int>(kStudyReferenceHeight) : static_cast<int>(kReferenceHeight);
}

painter::painter(const figure_page& page, bool study, std::ostream& report) : report_(report) {
    layout_.pdf = page.format == figure_format::pdf;
    layout_.width = page.width;
    layout_.height = page.height;
    // A PDF keeps the ordinary reference height even for a study; only the other formats use the
    // study's.
    const double reference_height =
        study && !layout_.pdf ? kStudyReferenceHeight : kReferenceHeight;
    // The smaller of the two ratios wins, so text fits in both directions: a page twice the
    // reference width but of the reference height keeps kReferenceText.
    layout_.text = kReferenceText *
                   std::min(layout_.width / kReferenceWidth, layout_.height / reference_height);

    // Everything up to init() has to be set before it, because init() opens the device and file
    // with these settings; the exit handler comes first so that it also covers a device that fails
    // to start.
    plsexit(on_plplot_exit);
    pls_.sdev(device_name(page.format));
    pls_.sfnam(page.file.c_str());
    pls_.spage(0.0, 0.0, static_cast<PLINT>(layout_.width), static_cast<PLINT>(layout_.height), 0,
               0);
    // The number of colours is set before the colours themselves. A colour constant such as kInk
    // is an index into this map, so kPalette must keep its order.
    pls_.scmap0n(kColours);
    for (PLINT i = 0; i < kColours; ++i) {
        const rgb& c = kPalette[static_cast<std::size_t>(i)];
        pls_.scol0(i, c.r, c.g, c.b);
    }
    pls_.init();
    // PLplot keeps the address of labels_ and hands it back for each label, so labels_ must
    // outlive the drawing; changing its decimals later needs no new registration.
    pls_.slabelfunc(format_label, &labels_);
}

rect painter::body() const {
    const double t = layout_.text;
    return {kPageMargin * t, layout_.width - kPageMargin * t, kPageMargin * t,
            layout_.height - kHeadRoom * t};
}

void painter::size_text(double scale) {
    // PLplot multiplies the height in millimetres by the scale. mm_per_unit is 0 until start_page
    // has run, and PLplot takes a height of 0 as "keep the default".
    pls_.schr(layout_.text * layout_.mm_per_unit, scale);
}

void painter::pen(double width_in_text) {
    pls_.width(width_in_text * layout_.text);
}

void painter::page_text(double x, double y, double scale, const std::string& text, double just) {
    // A viewport over the whole page with a window in device units lets x and y be page positions.
    // Both stay set afterwards, so a panel's own viewport and window are lost.
    pls_.vpor(0.0, 1.0, 0.0, 1.0);
    pls_.wind(0.0, layout_.width, 0.0, layout_.height);
    size_text(scale);
    pls_.col0(kInk);
    pls_.ptex(x, y, 1.0, 0.0, just, escaped(text).c_str());
}

void painter::start_page(const std::string& title) {
    // The page must be advanced before gspa can tell its extent.
    pls_.adv(0);
    // The page's size in millimetres is known from the first page on.
    PLFLT x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    pls_.gspa(x0, x1, y0, y1);
    // A page 1200 units wide that PLplot reports as 300 mm across gives 0.25 mm per unit.
    layout_.mm_per_unit = (x1 - x0) / layout_.width;
    // A long title is set smaller rather than cut at the page's edges.
    const double room = (1.0 - 2.0 * kLegendMargin) * layout_.width;
    // The width is measured at the full title scale and reduced in proportion: a title of 1500
    // units with room for 1200 is set at 0.8 of kTitleScale.
    const double wide = text_width(title, layout_.text * kTitleScale);
    page_text(layout_.width / 2.0, layout_.height - kTitleCentre * layout_.text,
              wide > room ? kTitleScale * room / wide : kTitleScale, title);
}

// Draws one entry's sample from x to the right, centred vertically on y. `scale` shrinks it along
// with the row's text. An entry of kind symbol must have a marker, as it is dereferenced without a
// test; for line and dashed entries it may be null.
void painter::legend_sample(const legend_entry& entry, double x, double y, double scale) {
    const double t = layout_.text * scale;
    pls_.vpor(0.0, 1.0, 0.0, 1.0);
    pls_.wind(0.0, layout_.width, 0.0, layout_.height);
    const double x1 = x + kSampleWidth * t;
    if (entry.kind == legend_kind::band) {
        const double half = 0.45 * t;
        std::array<PLFLT, 4> px = {x, x1, x1, x};
        std::array<PLFLT, 4> py = {y - half, y - half, y + half, y + half};
        pls_.col0(entry.colour);
        pls_.fill(4, px.data(), py.data());
        return;
    }
    if (entry.kind == legend_kind::symbol) {
        pls_.col0(entry.colour);
        size_text(entry.symbol->scale * scale);
        // string() takes arrays of coordinates, so a single point is passed by address with a
        // count of 1.
        PLFLT mx = (x + x1) / 2.0, my = y;
        pls_.string(1, &mx, &my, entry.symbol->glyph);
        return;
    }
    pls_.col0(entry.colour);
    pls_.lsty(entry.kind == legend_kind::dashed ? kDashed : kSolid);
    pen(entry.kind == legend_kind::dashed ? kZeroWidth : kMiddleWidth);
    pls_.join(x, y, x1, y);
    // The dash pattern would otherwise stay on for whatever is drawn next.
    pls_.lsty(kSolid);
    if (entry.symbol != nullptr) {
        size_text(entry.symbol->scale * scale);
        PLFLT mx = (x + x1) / 2.0, my = y;
        pls_.string(1, &mx, &my, entry.symbol->glyph);
    }
}

void painter::legend_row(const std::vector<legend_entry>& entries, double centre_x, double y) {
    // The row is first measured at full size, with one gap fewer than there are entries, and then
    // scaled as a whole. If it needs 1500 units and has 1200, scale is 0.8 and the row starts 600
    // units left of centre_x.
    double total = 0.0;
    for (const legend_entry& e : entries)
        total += (kSampleWidth + kSampleGap) * layout_.text + text_width(e.text, layout_.text);
    total += kEntryGap * layout_.text * static_cast<double>(entries.size() - 1);
    // A row wider than the page is set smaller rather than cut off.
    const double scale = std::min(1.0, (1.0 - 2.0 * kLegendMargin) * layout_.width / total);
    const double t = layout_.text * scale;
    double x = centre_x - total * scale / 2.0;
    for (const legend_entry& e : entries) {
        legend_sample(e, x, y, scale);
        // Positions advance by scaled amounts that add up to total * scale, which keeps the row
        // centred after shrinking.
        x += (kSampleWidth + kSampleGap) * t;
        page_text(x, y, scale, e.text, 0.0);
        x += text_width(e.text, t) + kEntryGap * t;
    }
}

void painter::legend_column(const std::vector<legend_entry>& entries, double left, double y) {
    const double t = layout_.text;
    for (const legend_entry& e : entries) {
        legend_sample(e, left, y, 1.0);
        page_text(left + (kSampleWidth + kSampleGap) * t, y, 1.0, e.text, 0.0);
        // The next entry goes two text heights lower; y is a copy, so the caller does not learn
        // where the column ended.
        y -= 2.0 * t;
    }
}

void painter::head_legend(const std::vector<legend_entry>& entries) {
    legend_row(entries, layout_.width / 2.0, layout_.height - kLegendCentre * layout_.text);
}

double painter::axis_name_offset(const axis_scale& y) {
    // Writes out each tick label and takes the longest. The labels follow what labels_ holds at
    // the time, so the decimals for this axis must be set first, as open_panel and count_axis do.
    // y.step must be above 0 or the loop would not end.
    std::size_t widest = 0;
    char label[64];
    // Repeated addition drifts, and half a step of slack keeps the last tick: ten additions of 0.1
    // do not give exactly 1.0.
    for (double v = y.low; v <= y.high + y.step / 2; v += y.step) {
        format_label(PL_Y_AXIS, v, label, sizeof label, &labels_);
        std::size_t characters = 0;
        // Counts UTF-8 characters, not bytes: those of the form 10xxxxxx continue a character, so
        // the three bytes of U+2212 count as one.
        for (const char* c = label; *c != '\0'; ++c)
            if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80)
                ++characters;  // not a continuation
        widest = std::max(widest, characters);
    }
    // Tick labels are set at kTickScale, so their width is converted to heights of the base text,
    // the unit mtex uses once size_text(1.0) is in force.
    return 1.2 + kTickScale * kDigitWidth * static_cast<double>(widest) + 0.6;
}

void painter::report_panel(const std::string& name, const rect& frame, const axis_scale& x,
                           const axis_scale& y) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "panel %s window %.0f %.0f %.3f %.3f viewport %.4f %.4f %.4f %.4f", name.c_str(),
                  x.low, x.high, y.low, y.high, normalised(frame.x0, layout_.width),
                  normalised(frame.x1, layout_.width), normalised(frame.y0, layout_.height),
                  normalised(frame.y1, layout_.height));
    report_ << line << '\n';
}

void painter::open_panel(const std::string& name, const rect& frame, const axis_scale& x,
                         const axis_scale& y) {
    // The same rounding as in report_panel, so the viewport drawn and the one reported agree to
    // the last digit.
    const double vx0 = normalised(frame.x0, layout_.width);
    const double vx1 = normalised(frame.x1, layout_.width);
    const double vy0 = normalised(frame.y0, layout_.height);
    const double vy1 = normalised(frame.y1, layout_.height);
    // The window is mapped onto the current viewport, so vpor comes before wind.
    pls_.vpor(vx0, vx1, vy0, vy1);
    pls_.wind(x.low, x.high, y.low, y.high);
    labels_.year_decimals = x.decimals;
    labels_.value_decimals = y.decimals;

    report_panel(name, frame, x, y);

    // Grid lines first, so that everything drawn later lies over them.
    pls_.col0(kGrid);
    pls_.lsty(kSolid);
    pen(kGridWidth);
    // "g" draws only the grid at the major ticks; the frame and labels wait for close_panel.
    pls_.box("g", x.step, 0, "g", y.step, 0);
}

// Relies on the viewport, window and label decimals that open_panel set, so nothing may replace
// them in between.
void painter::close_panel(const std::string& title, const std::string& y_name, const axis_scale& x,
                          const axis_scale& y, const char* x_name, bool statistic_title) {
    pls_.col0(kInk);
    pls_.lsty(kSolid);
    pen(kFrameWidth);
    size_text(kTickScale);
    // b and c draw the two edges, n the labels, t and s the major and minor ticks; v sets the
    // value labels upright and o sends labels through format_label.
    pls_.box("bcnsto", x.step, 0, "bcnstvo", y.step, 0);

    // The value axis' name clears the widest tick label.
    size_text(1.0);
    pls_.mtex("l", axis_name_offset(y), 0.5, 0.5, escaped(y_name).c_str());
    // x_name reaches PLplot as it is, while y_name and title go through escaped().
    pls_.mtex("b", 2.75, 0.5, 0.5, x_name);
    // A long title is set smaller rather than run past its panel; the six
    // statistics' panels share the size their longest name needs.
    PLFLT px0 = 0, px1 = 0, py0 = 0, py1 = 0;
    pls_.gvpd(px0, px1, py0, py1);
    // The title may reach over the margins at either side of its frame.
    const double room = (px1 - px0) * layout_.width + kCellLeft * layout_.text;
    double wide = text_width(title, layout_.text);
    if (statistic_title) {
        for (std::string_view name : app::kStatisticLongNames)
            wide = std::max(wide, text_width(std::string(name), layout_.text));
    }
    // The width was measured at scale 1, so room / wide is itself the largest scale that fits: 480
    // units of room for a 600-unit title gives 0.8. The test keeps an empty title from dividing by
    // zero.
    size_text(std::min(kPanelTitleScale, wide > 0 ? room / wide : kPanelTitleScale));
    // High enough that a title reaching over the margins clears the top
    // tick labels beside the frame, which stand half a line above it.
    pls_.mtex("t", kPanelTitleLift, 0.5, 0.5, escaped(title).c_str());
}

void painter::band(const std::vector<double>& x, const std::vector<double>& low,
                   const std::vector<double>& high, double half_width) {
    pls_.col0(kBand);
    pls_.lsty(kSolid);
    pen(0.0);
    // One polygon per run of models with both ends of the band; a model alone
    // in its run gets a narrow bar.
    std::size_t i = 0;
    // With low {1, NaN, 2, 3} and high {2, NaN, 4, 5}, index 0 is a run of one and becomes a bar;
    // indices 2 and 3 form a polygon through 4, 5, 3, 2. low and high must be as long as x.
    while (i < x.size()) {
        if (!std::isfinite(low[i]) || !std::isfinite(high[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < x.size() && std::isfinite(low[end]) && std::isfinite(high[end]))
            ++end;
        std::vector<double> px, py;
        if (end - i == 1) {
            px = {x[i] - half_width, x[i] + half_width, x[i] + half_width, x[i] - half_width};
            py = {low[i], low[i], high[i], high[i]};
        } else {
            // Along the upper edge left to right, then back along the lower edge, so the outline
            // does not cross itself.
            for (std::size_t k = i; k < end; ++k) {
                px.push_back(x[k]);
                py.push_back(high[k]);
            }
            // The test compares k before lowering it, so the unsigned index stops correctly even
            // when i is 0.
            for (std::size_t k = end; k-- > i;) {
                px.push_back(x[k]);
                py.push_back(low[k]);
            }
        }
        pls_.fill(static_cast<PLINT>(px.size()), px.data(), py.data());
        i = end;
    }
}

void painter::polyline(const std::vector<double>& x, const std::vector<double>& y, PLINT colour,
                       PLINT style, const marker* symbol, double width) {
    pls_.col0(colour);
    pls_.lsty(style);
    pen(width);
    std::size_t i = 0;
    while (i < x.size()) {
        if (!std::isfinite(y[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < x.size() && std::isfinite(y[end]))
            ++end;
        // A run of one value has no line to draw and shows only if a symbol is given.
        if (end - i > 1) {
            pls_.line(static_cast<PLINT>(end - i), x.data() + i, y.data() + i);
        }
        i = end;
    }
    pls_.lsty(kSolid);
    if (symbol == nullptr) return;
    // Symbols are gathered across the gaps and drawn after all the lines, so they lie on top.
    std::vector<double> mx, my;
    for (std::size_t k = 0; k < x.size(); ++k) {
        if (!std::isfinite(y[k])) continue;
        mx.push_back(x[k]);
        my.push_back(y[k]);
    }
    size_text(symbol->scale);
    if (!mx.empty()) {
        pls_.string(static_cast<PLINT>(mx.size()), mx.data(), my.data(), symbol->glyph);
    }
}

void painter::horizontal(double y, const axis_scale& x, PLINT colour, PLINT style, double width) {
    pls_.col0(colour);
    pls_.lsty(style);
    pen(width);
    pls_.join(x.low, y, x.high, y);
    pls_.lsty(kSolid);
}

// How many year labels fit side by side under a frame: a label's width
// (the digits of the widest year) and as much again between labels, nearly.
double painter::year_intervals(const rect& frame, const std::vector<int>& years) const {
    // Starting from 1 keeps the divisor above zero when there are no years. A minus sign counts as
    // a digit.
    std::size_t digits = 1;
    for (int year : years)
        digits = std::max(digits, std::to_string(year).size());
    const double label = static_cast<double>(digits) * kDigitWidth * kTickScale * layout_.text;
    // The result is not rounded: a 360-unit frame with 40-unit labels gives 360 / 72 = 5.
    return (frame.x1 - frame.x0) / (1.8 * label);
}

void painter::count_axis(const std::string& name, const rect& frame, const axis_scale& xs,
                         const std::vector<double>& x, const std::vector<double>& counts) {
    // Whole numbers from 0, at the frame's foot, in steps of at least 1.
    axis_scale cs = value_scale(counts, true);
    cs.low = 0.0;
    cs.decimals = 0;
    cs.step = std::max(1.0, std::round(cs.step));
    cs.high = std::max(cs.step, std::ceil(cs.high / cs.step) * cs.step);
    report_panel(name, frame, xs, cs);
    // Only the window changes; the viewport is still the open panel's. close_panel has to come
    // before this call, or its value axis would be drawn against the counts.
    pls_.wind(xs.low, xs.high, cs.low, cs.high);
    // A single year is a marker, as a line needs two.
    polyline(x, counts, kCount, kSolid, counts.size() == 1 ? &kSecondMarker : nullptr);
    labels_.value_decimals = 0;
    pls_.col0(kCount);
    pen(kFrameWidth);
    size_text(kTickScale);
    // The empty option string leaves the x axis alone; c and m put the edge and the labels on the
    // right.
    pls_.box("", 0, 0, "cmstvo", cs.step, 0);
    size_text(1.0);
    pls_.mtex("r", axis_name_offset(cs), 0.5, 0.5, "Records");
}

}  // namespace calver::plot
