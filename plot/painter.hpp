#pragma once
// The drawing of one figure: a PLplot stream with the page set up, and what
// every figure draws with it: the title, legends, panels with their frame,
// axes and report line, bands and lines of values.

#include <plplot/plstream.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "plot/detail/page_style.hpp"
#include "plot/detail/page_text.hpp"
#include "plot/figure.hpp"
#include "plot/scales.hpp"

namespace calver::plot {

// An area of the page in device units, y from the bottom.
struct rect {
    double x0, x1, y0, y1;
};

struct page_layout {
    double width = 0, height = 0;  // device units
    double text = 0;               // the base character height, device units
    double mm_per_unit = 0;        // PLplot sizes text in millimetres
    bool pdf = false;
};

// `area` cut into rows and columns, row by row from the top.
std::vector<rect> grid(const rect& area, int rows, int columns);

// A panel's frame in its cell.
rect frame_in(const rect& cell, double text);

// Normalised device coordinates, rounded to the four decimals the report
// shows, so that what is printed is what is drawn.
double normalised(double units, double page);

enum class legend_kind { line, band, dashed, symbol };

struct legend_entry {
    legend_kind kind;
    PLINT colour;
    const marker* symbol;  // on a line's sample, or none
    std::string text;
};

class painter {
  public:
    // `study` lays a PNG or SVG out after the taller page of a study.
    painter(const figure_page& page, bool study, std::ostream& report);

    const page_layout& layout() const { return layout_; }
    // The area below the title and legend.
    rect body() const;
    // What a figure draws beyond the painter's own calls.
    plstream& stream() { return pls_; }
    label_format& labels() { return labels_; }
    std::ostream& report() { return report_; }

    // A new page with `title` at its head.
    void start_page(const std::string& title);
    // Text at a page point, in device units, centred (0.5) or from the left (0).
    void page_text(double x, double y, double scale, const std::string& text, double just = 0.5);
    // Text `scale` times the base character height from here on.
    void size_text(double scale);
    // Lines `width_in_text` base character heights wide from here on.
    void pen(double width_in_text);

    // The legend under the title: entries side by side across the page.
    void head_legend(const std::vector<legend_entry>& entries);
    // Entries side by side centred on `centre_x`, or one under the other from
    // `left`, at page height `y` (device units).
    void legend_row(const std::vector<legend_entry>& entries, double centre_x, double y);
    void legend_column(const std::vector<legend_entry>& entries, double left, double y);

    // Prints a panel's report line.
    void report_panel(const std::string& name, const rect& frame, const axis_scale& x,
                      const axis_scale& y);
    // Sets up the panel's frame and axes and prints its report line.
    void open_panel(const std::string& name, const rect& frame, const axis_scale& x,
                    const axis_scale& y);
    // The frame, ticks, labels and names over what the panel drew.
    void close_panel(const std::string& title, const std::string& y_name, const axis_scale& x,
                     const axis_scale& y, const char* x_name = kYearAxisName,
                     bool statistic_title = false);
    // How far from its frame a value axis' name stands (in character
    // heights): clear of the widest tick label of `y` as format_label writes
    // it.
    double axis_name_offset(const axis_scale& y);
    // How many year labels fit side by side under `frame`.
    double year_intervals(const rect& frame, const std::vector<int>& years) const;
    // How many records a panel's shares are of, on an axis of its own at the
    // right of the frame; reported as panel `name`.
    void count_axis(const std::string& name, const rect& frame, const axis_scale& xs,
                    const std::vector<double>& x, const std::vector<double>& counts);

    // The band from `low` to `high` over the runs of finite values.
    void band(const std::vector<double>& x, const std::vector<double>& low,
              const std::vector<double>& high, double half_width);
    // A line through the finite values, with `symbol` on each when given.
    void polyline(const std::vector<double>& x, const std::vector<double>& y, PLINT colour,
                  PLINT style, const marker* symbol, double width = kMiddleWidth);
    // A line across the panel at value `y`.
    void horizontal(double y, const axis_scale& x, PLINT colour, PLINT style, double width);

  private:
    void legend_sample(const legend_entry& entry, double x, double y, double scale);

    plstream pls_;
    page_layout layout_;
    label_format labels_;
    std::ostream& report_;
};

}  // namespace calver::plot
