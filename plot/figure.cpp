#include "plot/figure.hpp"

#include <plplot/plstream.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <ostream>

#include "plot/detail/page_style.hpp"
#include "plot/detail/page_text.hpp"
#include "plot/output_file.hpp"
#include "plot/scales.hpp"

namespace calver::plot {
namespace {

struct rect {
    double x0, x1, y0, y1;
};

struct page_layout {
    double width = 0, height = 0;  // device units
    double text = 0;               // the base character height, device units
    double mm_per_unit = 0;        // PLplot sizes text in millimetres
    bool pdf = false;
};

// Beside a map: its colour bar, tick labels and name.
constexpr double kColourBarRoom = 10.0;

std::vector<rect> grid(const rect& area, int rows, int columns) {
    std::vector<rect> cells;
    const double w = (area.x1 - area.x0) / columns;
    const double h = (area.y1 - area.y0) / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double top = area.y1 - r * h;
            cells.push_back({area.x0 + c * w, area.x0 + (c + 1) * w, top - h, top});
        }
    }
    return cells;
}

// A panel's frame in its cell.
rect frame_in(const rect& cell, double text) {
    return {cell.x0 + kCellLeft * text, cell.x1 - kCellRight * text, cell.y0 + kCellBottom * text,
            cell.y1 - kCellTop * text};
}

// Normalised device coordinates, rounded to the four decimals the report
// shows, so that what is printed is what is drawn.
double normalised(double units, double page) {
    return std::round(units / page * 1e4) / 1e4;
}

enum class legend_kind { line, band, dashed, symbol };

struct legend_entry {
    legend_kind kind;
    PLINT colour;
    const marker* symbol;  // on a line's sample, or none
    std::string text;
};

// PLplot ends the program itself after a failure of its own (a file it cannot
// write, a device that does not start); the unfinished figure goes first.
int on_plplot_exit(const char* message) {
    output_file::remove_pending();
    std::fprintf(stderr, "calver_plot: PLplot stopped: %s\n", message);
    std::fflush(stderr);
    return 2;
}

// The drawing of one figure: a plstream with the page set up.
class painter {
  public:
    painter(const figure_page& page, bool study, std::ostream& report);

    void start_page(const std::string& title);
    void head_legend(const figure_content& content);
    void statistic_panel(const rect& cell, int statistic, const figure_content& content);
    void share_panel(const rect& frame, const figure_content& content);
    // How many records a panel's shares are of, on an axis of its own at the
    // right of the frame; reported as panel `name`.
    void count_axis(const std::string& name, const rect& frame, const axis_scale& xs,
                    const std::vector<double>& x, const std::vector<double>& counts);
    // A map and its colour bar in `area`.
    void map_panel(const rect& area, const map_content& content);
    void map_legend();
    // One statistic's skill through time.
    // `panel` counts the figure's panels, from 0.
    void through_time_panel(const rect& cell, const through_time_content& content,
                            std::size_t panel);
    void share_legend_column(double left, double y);
    void share_legend_row();
    void through_time_legend();

    const page_layout& layout() const { return layout_; }
    // The area below the title and legend.
    rect body() const;

  private:
    // How far from its frame a value axis' name stands (in character
    // heights): clear of the widest tick label of `y` as format_label writes
    // it.
    double axis_name_offset(const axis_scale& y);
    // Prints a panel's report line.
    void report_panel(const std::string& name, const rect& frame, const axis_scale& x,
                      const axis_scale& y);
    // Sets up the panel's frame and axes and prints its report line.
    void open_panel(const std::string& name, const rect& frame, const axis_scale& x,
                    const axis_scale& y);
    void close_panel(const std::string& title, const std::string& y_name, const axis_scale& x,
                     const axis_scale& y, const char* x_name = kYearAxisName,
                     bool statistic_title = false);
    double year_intervals(const rect& frame, const std::vector<int>& years) const;
    void band(const std::vector<double>& x, const std::vector<double>& low,
              const std::vector<double>& high, double half_width);
    void polyline(const std::vector<double>& x, const std::vector<double>& y, PLINT colour,
                  PLINT style, const marker* symbol, double width = kMiddleWidth);
    void horizontal(double y, const axis_scale& x, PLINT colour, PLINT style, double width);
    // Text centred at a page point, in device units.
    void page_text(double x, double y, double scale, const std::string& text, double just = 0.5);
    void size_text(double scale);
    void pen(double width_in_text);
    // The legend: entries side by side centred on `centre_x`, or one under
    // the other from `left`, at page height `y` (device units).
    void legend_row(const std::vector<legend_entry>& entries, double centre_x, double y);
    void legend_column(const std::vector<legend_entry>& entries, double left, double y);
    void legend_sample(const legend_entry& entry, double x, double y, double scale);

    plstream pls_;
    page_layout layout_;
    label_format labels_;
    std::ostream& report_;
};

painter::painter(const figure_page& page, bool study, std::ostream& report) : report_(report) {
    layout_.pdf = page.format == figure_format::pdf;
    layout_.width = page.width;
    layout_.height = page.height;
    const double reference_height =
        study && !layout_.pdf ? kStudyReferenceHeight : kReferenceHeight;
    layout_.text = kReferenceText *
                   std::min(layout_.width / kReferenceWidth, layout_.height / reference_height);

    plsexit(on_plplot_exit);
    pls_.sdev(device_name(page.format));
    pls_.sfnam(page.file.c_str());
    pls_.spage(0.0, 0.0, static_cast<PLINT>(layout_.width), static_cast<PLINT>(layout_.height), 0,
               0);
    pls_.scmap0n(kColours);
    for (PLINT i = 0; i < kColours; ++i) {
        const rgb& c = kPalette[static_cast<std::size_t>(i)];
        pls_.scol0(i, c.r, c.g, c.b);
    }
    pls_.init();
    pls_.slabelfunc(format_label, &labels_);
}

rect painter::body() const {
    const double t = layout_.text;
    return {kPageMargin * t, layout_.width - kPageMargin * t, kPageMargin * t,
            layout_.height - kHeadRoom * t};
}

void painter::size_text(double scale) {
    pls_.schr(layout_.text * layout_.mm_per_unit, scale);
}

void painter::pen(double width_in_text) {
    pls_.width(width_in_text * layout_.text);
}

void painter::page_text(double x, double y, double scale, const std::string& text, double just) {
    pls_.vpor(0.0, 1.0, 0.0, 1.0);
    pls_.wind(0.0, layout_.width, 0.0, layout_.height);
    size_text(scale);
    pls_.col0(kInk);
    pls_.ptex(x, y, 1.0, 0.0, just, escaped(text).c_str());
}

void painter::start_page(const std::string& title) {
    pls_.adv(0);
    // The page's size in millimetres is known from the first page on.
    PLFLT x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    pls_.gspa(x0, x1, y0, y1);
    layout_.mm_per_unit = (x1 - x0) / layout_.width;
    // A long title is set smaller rather than cut at the page's edges.
    const double room = (1.0 - 2.0 * kLegendMargin) * layout_.width;
    const double wide = text_width(title, layout_.text * kTitleScale);
    page_text(layout_.width / 2.0, layout_.height - kTitleCentre * layout_.text,
              wide > room ? kTitleScale * room / wide : kTitleScale, title);
}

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
        PLFLT mx = (x + x1) / 2.0, my = y;
        pls_.string(1, &mx, &my, entry.symbol->glyph);
        return;
    }
    pls_.col0(entry.colour);
    pls_.lsty(entry.kind == legend_kind::dashed ? kDashed : kSolid);
    pen(entry.kind == legend_kind::dashed ? kZeroWidth : kMiddleWidth);
    pls_.join(x, y, x1, y);
    pls_.lsty(kSolid);
    if (entry.symbol != nullptr) {
        size_text(entry.symbol->scale * scale);
        PLFLT mx = (x + x1) / 2.0, my = y;
        pls_.string(1, &mx, &my, entry.symbol->glyph);
    }
}

void painter::legend_row(const std::vector<legend_entry>& entries, double centre_x, double y) {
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
        y -= 2.0 * t;
    }
}

void painter::head_legend(const figure_content& content) {
    legend_row({{legend_kind::line, kLine, &kMarker, content.median_label},
                {legend_kind::band, kBand, nullptr, content.band_label},
                {legend_kind::dashed, kZero, nullptr, "0, the skill threshold of RE and CE"}},
               layout_.width / 2.0, layout_.height - kLegendCentre * layout_.text);
}

double painter::axis_name_offset(const axis_scale& y) {
    std::size_t widest = 0;
    char label[64];
    for (double v = y.low; v <= y.high + y.step / 2; v += y.step) {
        format_label(PL_Y_AXIS, v, label, sizeof label, &labels_);
        std::size_t characters = 0;
        for (const char* c = label; *c != '\0'; ++c)
            if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80)
                ++characters;  // not a continuation
        widest = std::max(widest, characters);
    }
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
    const double vx0 = normalised(frame.x0, layout_.width);
    const double vx1 = normalised(frame.x1, layout_.width);
    const double vy0 = normalised(frame.y0, layout_.height);
    const double vy1 = normalised(frame.y1, layout_.height);
    pls_.vpor(vx0, vx1, vy0, vy1);
    pls_.wind(x.low, x.high, y.low, y.high);
    labels_.year_decimals = x.decimals;
    labels_.value_decimals = y.decimals;

    report_panel(name, frame, x, y);

    // Grid lines first, so that everything drawn later lies over them.
    pls_.col0(kGrid);
    pls_.lsty(kSolid);
    pen(kGridWidth);
    pls_.box("g", x.step, 0, "g", y.step, 0);
}

void painter::close_panel(const std::string& title, const std::string& y_name, const axis_scale& x,
                          const axis_scale& y, const char* x_name, bool statistic_title) {
    pls_.col0(kInk);
    pls_.lsty(kSolid);
    pen(kFrameWidth);
    size_text(kTickScale);
    pls_.box("bcnsto", x.step, 0, "bcnstvo", y.step, 0);

    // The value axis' name clears the widest tick label.
    size_text(1.0);
    pls_.mtex("l", axis_name_offset(y), 0.5, 0.5, escaped(y_name).c_str());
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
    size_text(std::min(kPanelTitleScale, wide > 0 ? room / wide : kPanelTitleScale));
    pls_.mtex("t", 0.8, 0.5, 0.5, escaped(title).c_str());
}

void painter::band(const std::vector<double>& x, const std::vector<double>& low,
                   const std::vector<double>& high, double half_width) {
    pls_.col0(kBand);
    pls_.lsty(kSolid);
    pen(0.0);
    // One polygon per run of models with both ends of the band; a model alone
    // in its run gets a narrow bar.
    std::size_t i = 0;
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
            for (std::size_t k = i; k < end; ++k) {
                px.push_back(x[k]);
                py.push_back(high[k]);
            }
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
        if (end - i > 1) {
            pls_.line(static_cast<PLINT>(end - i), x.data() + i, y.data() + i);
        }
        i = end;
    }
    pls_.lsty(kSolid);
    if (symbol == nullptr) return;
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

// The models in order of their first year (a stable order for equal years):
// the lines run from left to right whatever the order of the input.
std::vector<std::size_t> by_year(const std::vector<int>& years) {
    std::vector<std::size_t> order(years.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return years[a] < years[b]; });
    return order;
}

template <typename T>
std::vector<double> in_order(const std::vector<T>& values, const std::vector<std::size_t>& order) {
    std::vector<double> out;
    out.reserve(order.size());
    for (std::size_t k : order)
        out.push_back(static_cast<double>(values[k]));
    return out;
}

// How many year labels fit side by side under a frame: a label's width
// (the digits of the widest year) and as much again between labels, nearly.
double painter::year_intervals(const rect& frame, const std::vector<int>& years) const {
    std::size_t digits = 1;
    for (int year : years)
        digits = std::max(digits, std::to_string(year).size());
    const double label = static_cast<double>(digits) * kDigitWidth * kTickScale * layout_.text;
    return (frame.x1 - frame.x0) / (1.8 * label);
}

void painter::statistic_panel(const rect& cell, int statistic, const figure_content& content) {
    const std::string name(app::kStatisticNames[static_cast<std::size_t>(statistic)]);
    const statistic_series& s = content.models.statistics[static_cast<std::size_t>(statistic)];
    const std::vector<std::size_t> order = by_year(content.models.first_years);
    const std::vector<double> x = in_order(content.models.first_years, order);
    const std::vector<double> middle = in_order(s.median, order);
    const std::vector<double> low = in_order(s.p05, order);
    const std::vector<double> high = in_order(s.p95, order);
    const bool zero = has_skill_threshold(statistic);

    std::vector<double> all(middle);
    all.insert(all.end(), low.begin(), low.end());
    all.insert(all.end(), high.begin(), high.end());
    const rect frame = frame_in(cell, layout_.text);
    const axis_scale xs =
        year_scale(content.models.first_years, year_intervals(frame, content.models.first_years));
    const axis_scale ys = value_scale(all, zero);

    open_panel(name, frame, xs, ys);
    band(x, low, high, (xs.high - xs.low) / 150.0);
    if (zero) horizontal(0.0, xs, kZero, kDashed, kZeroWidth);
    polyline(x, middle, kLine, kSolid, &kMarker);
    if (std::none_of(all.begin(), all.end(), [](double v) { return std::isfinite(v); })) {
        // An empty frame would look like a drawing failure.
        pls_.col0(kInk);
        size_text(1.0);
        pls_.ptex((xs.low + xs.high) / 2.0, (ys.low + ys.high) / 2.0, 1.0, 0.0, 0.5,
                  "no value to draw");
    }
    // The statistic's full name once, over the panel; its abbreviation on the
    // value axis.
    close_panel(std::string(app::kStatisticLongNames[static_cast<std::size_t>(statistic)]), name,
                xs, ys, kYearAxisName, true);
}

void painter::share_panel(const rect& frame, const figure_content& content) {
    const share_series& shares = *content.shares;
    const std::vector<std::size_t> order = by_year(content.models.first_years);
    const std::vector<double> x = in_order(content.models.first_years, order);
    std::vector<double> vre = in_order(shares.vre, order);
    std::vector<double> vce = in_order(shares.vce, order);
    for (double& v : vre)
        v *= 100.0;
    for (double& v : vce)
        v *= 100.0;
    const axis_scale xs =
        year_scale(content.models.first_years, year_intervals(frame, content.models.first_years));
    // 0 to 100 with room for the markers at either end.
    const axis_scale ys = {-5.0, 105.0, 20.0, 0};

    open_panel("SHARE", frame, xs, ys);
    polyline(x, vre, kLine, kSolid, &kMarker);
    polyline(x, vce, kSecond, kSolid, &kSecondMarker);
    close_panel("Records with skill: median VRE and median VCE above 0", "Records above 0 (%)", xs,
                ys);

    count_axis("COUNT", frame, xs, x, in_order(shares.records, order));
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
    pls_.wind(xs.low, xs.high, cs.low, cs.high);
    // A single year is a marker, as a line needs two.
    polyline(x, counts, kCount, kSolid, counts.size() == 1 ? &kSecondMarker : nullptr);
    labels_.value_decimals = 0;
    pls_.col0(kCount);
    pen(kFrameWidth);
    size_text(kTickScale);
    pls_.box("", 0, 0, "cmstvo", cs.step, 0);
    size_text(1.0);
    pls_.mtex("r", axis_name_offset(cs), 0.5, 0.5, "Records");
}

std::vector<legend_entry> share_entries() {
    return {{legend_kind::line, kLine, &kMarker, "median VRE above 0"},
            {legend_kind::line, kSecond, &kSecondMarker, "median VCE above 0"},
            {legend_kind::line, kCount, nullptr, "records (right axis)"}};
}

void painter::share_legend_column(double left, double y) {
    legend_column(share_entries(), left, y);
}

void painter::through_time_legend() {
    legend_row({{legend_kind::line, kLine, nullptr, "median above 0"},
                {legend_kind::line, kSecond, nullptr,
                 "5th percentile above 0 (skill in 95 % of the replicates)"},
                {legend_kind::line, kCount, nullptr, "records with a model in use (right axis)"}},
               layout_.width / 2.0, layout_.height - kLegendCentre * layout_.text);
}

void painter::share_legend_row() {
    legend_row(share_entries(), layout_.width / 2.0, layout_.height - kLegendCentre * layout_.text);
}

void painter::through_time_panel(const rect& cell, const through_time_content& content,
                                 std::size_t panel) {
    const through_time_content::statistic_shares& shares = content.statistics[panel];
    rect frame = frame_in(cell, layout_.text);
    frame.x1 -= kCountAxisRoom * layout_.text;
    std::vector<double> x, median, p05, counts;
    for (std::size_t y = 0; y < content.years.size(); ++y) {
        x.push_back(content.years[y]);
        median.push_back(100.0 * shares.median_share[y]);
        p05.push_back(100.0 * shares.p05_share[y]);
        counts.push_back(content.records[y]);
    }
    const axis_scale xs = year_scale(content.years, year_intervals(frame, content.years));
    const axis_scale ys = {-5.0, 105.0, 20.0, 0};
    const auto shown = static_cast<std::size_t>(shares.statistic);
    const std::string name(app::kStatisticNames[shown]);
    open_panel(name, frame, xs, ys);
    // A narrow line over a wide one: where the two shares are equal both stay
    // in sight.
    // A single year is a marker, as a line needs two.
    const bool alone = x.size() == 1;
    polyline(x, median, kLine, kSolid, alone ? &kMarker : nullptr, 2.5 * kMiddleWidth);
    polyline(x, p05, kSecond, kSolid, alone ? &kSecondMarker : nullptr);
    close_panel(std::string(app::kStatisticLongNames[shown]) + " (" + name + ")",
                "Records with skill (%)", xs, ys, "Year");
    count_axis(name + "_COUNT", frame, xs, x, counts);
}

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

void painter::map_legend() {
    legend_row({{legend_kind::symbol, kInk, &kSkillMark,
                 "5th percentile above 0 (skill in 95 % of the replicates); the colour is the "
                 "value"}},
               layout_.width / 2.0, layout_.height - kLegendCentre * layout_.text);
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

void painter::map_panel(const rect& area, const map_content& content) {
    const double t = layout_.text;
    std::vector<double> lons, lats, values;
    for (const map_place& p : content.places) {
        lons.push_back(p.lon);
        lats.push_back(p.lat);
        values.push_back(p.value);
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
                  south, north, normalised(frame.x0, layout_.width),
                  normalised(frame.x1, layout_.width), normalised(frame.y0, layout_.height),
                  normalised(frame.y1, layout_.height));
    report_ << line << '\n';
    pls_.vpor(normalised(frame.x0, layout_.width), normalised(frame.x1, layout_.width),
              normalised(frame.y0, layout_.height), normalised(frame.y1, layout_.height));
    pls_.wind(west, east, south, north);
    labels_.year_decimals = xs.decimals;
    labels_.value_decimals = ys.decimals;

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
    pls_.scmap1n(256);
    pls_.scmap1l(true, static_cast<PLINT>(palette.size()), at.data(), r.data(), g.data(), b.data(),
                 nullptr);
    auto colour_of = [&](double v) {
        return std::clamp((v - vs.low) / (vs.high - vs.low), 0.0, 1.0);
    };

    pen(0.0);
    const double cell_units = cells ? cell_x / (east - west) * (frame.x1 - frame.x0) : 0.0;
    for (std::size_t i = 0; i < content.places.size(); ++i) {
        const map_place& p = content.places[i];
        const double lon = lons[i];
        if (std::isfinite(p.value)) {
            pls_.col1(colour_of(p.value));
        } else {
            pls_.col0(kMissing);
        }
        if (cells) {
            std::array<PLFLT, 4> px = {lon - cell_x / 2, lon + cell_x / 2, lon + cell_x / 2,
                                       lon - cell_x / 2};
            std::array<PLFLT, 4> py = {p.lat - cell_y / 2, p.lat - cell_y / 2, p.lat + cell_y / 2,
                                       p.lat + cell_y / 2};
            pls_.fill(4, px.data(), py.data());
        } else {
            size_text(1.4);
            PLFLT mx = lon, my = p.lat;
            pls_.string(1, &mx, &my, "●");
        }
    }
    pls_.col0(kInk);
    pen(kGridWidth * 1.5);
    pls_.map(nullptr, kMapData, west, east, south, north);
    // The marks of skill: no larger than half a cell, and none on cells too
    // small to carry one without hiding their colour.
    const double mark_scale =
        cells ? std::min(kSkillMark.scale, 0.5 * cell_units / t) : kSkillMark.scale;
    if (content.diverging && (!cells || cell_units >= 6.0)) {
        size_text(mark_scale);
        for (std::size_t i = 0; i < content.places.size(); ++i) {
            if (!(content.places[i].p05 > 0.0f)) continue;
            PLFLT mx = lons[i], my = content.places[i].lat;
            pls_.string(1, &mx, &my, kSkillMark.glyph);
        }
    }
    pen(kFrameWidth);
    size_text(kTickScale);
    pls_.box("bcnsto", xs.step, 0, "bcnstvo", ys.step, 0);
    size_text(1.0);
    pls_.mtex("b", 2.75, 0.5, 0.5, "Longitude (degrees east)");
    pls_.mtex("l", 4.5, 0.5, 0.5, "Latitude (degrees north)");

    // The colour bar: the palette from the lowest value to the highest.
    const rect bar = {frame.x1 + 2.0 * t, frame.x1 + 3.2 * t, frame.y0, frame.y1};
    std::snprintf(line, sizeof line,
                  "panel COLORBAR window 0 1 %.3f %.3f viewport %.4f %.4f %.4f %.4f", vs.low,
                  vs.high, normalised(bar.x0, layout_.width), normalised(bar.x1, layout_.width),
                  normalised(bar.y0, layout_.height), normalised(bar.y1, layout_.height));
    report_ << line << '\n';
    pls_.vpor(normalised(bar.x0, layout_.width), normalised(bar.x1, layout_.width),
              normalised(bar.y0, layout_.height), normalised(bar.y1, layout_.height));
    pls_.wind(0.0, 1.0, vs.low, vs.high);
    constexpr int kBands = 64;
    for (int i = 0; i < kBands; ++i) {
        const double v0 = vs.low + (vs.high - vs.low) * i / kBands;
        const double v1 = vs.low + (vs.high - vs.low) * (i + 1) / kBands;
        pls_.col1((i + 0.5) / kBands);
        std::array<PLFLT, 4> px = {0.0, 1.0, 1.0, 0.0};
        std::array<PLFLT, 4> py = {v0, v0, v1, v1};
        pls_.fill(4, px.data(), py.data());
    }
    labels_.value_decimals = vs.decimals;
    pls_.col0(kInk);
    pen(kFrameWidth);
    size_text(kTickScale);
    pls_.box("bc", 0, 0, "bcmtvo", vs.step, 0);
    size_text(1.0);
    pls_.mtex("r", axis_name_offset(vs), 0.5, 0.5, escaped(content.value_label).c_str());
}

}  // namespace

const char* device_name(figure_format format) {
    switch (format) {
        case figure_format::png:
            return "pngcairo";
        case figure_format::svg:
            return "svg";
        case figure_format::pdf:
            return "pdfcairo";
    }
    return "";
}

bool device_available(figure_format format) {
    constexpr int kMostDevices = 128;
    std::array<const char*, kMostDevices> menus{}, names{};
    const char** menu = menus.data();
    const char** name = names.data();
    int count = kMostDevices;
    // All devices, not only the file devices: PLplot 5.15 lists its svg
    // device among the interactive ones.
    plgDevs(&menu, &name, &count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(name[i], device_name(format)) == 0) return true;
    return false;
}

int default_height(bool study) {
    return study ? static_cast<int>(kStudyReferenceHeight) : static_cast<int>(kReferenceHeight);
}

void draw_figure(const figure_page& page, const figure_content& content, std::ostream& report) {
    const bool study = content.shares.has_value();
    painter p(page, study, report);
    const double t = p.layout().text;

    p.start_page(content.title);
    p.head_legend(content);
    rect body = p.body();
    // A study on one page keeps its bottom third for the share panel.
    const bool share_row = study && !p.layout().pdf;
    rect share_area = body;
    if (share_row) {
        const double third = (body.y1 - body.y0) / 3.0;
        share_area.y1 = body.y0 + third;
        body.y0 = share_area.y1;
    }
    const std::vector<rect> cells = grid(body, 2, 3);
    for (int s = 0; s < app::kStatistics; ++s)
        p.statistic_panel(cells[static_cast<std::size_t>(s)], s, content);
    if (!study) return;

    if (p.layout().pdf) {
        // A page of its own, the panel across it under the legend.
        p.start_page(content.title);
        p.share_legend_row();
        rect frame = frame_in(p.body(), t);
        frame.x1 -= kCountAxisRoom * t;  // the count's axis at the right
        p.share_panel(frame, content);
        return;
    }
    // The panel takes two thirds of the width, its legend the rest.
    const std::vector<rect> columns = grid(share_area, 1, 3);
    rect frame = frame_in({columns[0].x0, columns[1].x1, share_area.y0, share_area.y1}, t);
    frame.x1 -= kCountAxisRoom * t;  // the count's axis at the right
    p.share_panel(frame, content);
    p.share_legend_column(columns[2].x0 + 1.0 * t, frame.y1 - 1.0 * t);
}

void draw_through_time(const figure_page& page, const through_time_content& content,
                       std::ostream& report) {
    painter p(page, false, report);
    p.start_page(content.title);
    p.through_time_legend();
    const std::vector<rect> rows = grid(p.body(), static_cast<int>(content.statistics.size()), 1);
    for (std::size_t s = 0; s < content.statistics.size(); ++s)
        p.through_time_panel(rows[s], content, s);
}

void draw_map(const figure_page& page, const map_content& content, std::ostream& report) {
    painter p(page, false, report);
    p.start_page(content.title);
    if (content.diverging) p.map_legend();
    p.map_panel(p.body(), content);
}

}  // namespace calver::plot
