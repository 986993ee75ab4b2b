// The figure of one record (and the six panels a study's figure has too):
// per statistic the median of every model as a line with markers over the
// band from the 5th to the 95th percentile.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "plot/detail/model_order.hpp"
#include "plot/detail/record_panels.hpp"

namespace calver::plot {
namespace {

void statistic_panel(painter& p, const rect& cell, int statistic, const figure_content& content) {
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
    const rect frame = frame_in(cell, p.layout().text);
    const axis_scale xs =
        year_scale(content.models.first_years, p.year_intervals(frame, content.models.first_years));
    const axis_scale ys = value_scale(all, zero);

    p.open_panel(name, frame, xs, ys);
    p.band(x, low, high, (xs.high - xs.low) / 150.0);
    if (zero) p.horizontal(0.0, xs, kZero, kDashed, kZeroWidth);
    // Year by year a marker on every year would hide the line; a single year
    // still needs one to be seen.
    const bool markers = !content.year_by_year || x.size() == 1;
    p.polyline(x, middle, kLine, kSolid, markers ? &kMarker : nullptr);
    if (std::none_of(all.begin(), all.end(), [](double v) { return std::isfinite(v); })) {
        // An empty frame would look like a drawing failure.
        p.stream().col0(kInk);
        p.size_text(1.0);
        p.stream().ptex((xs.low + xs.high) / 2.0, (ys.low + ys.high) / 2.0, 1.0, 0.0, 0.5,
                        "no value to draw");
    }
    // The statistic's full name once, over the panel; its abbreviation on the
    // value axis.
    p.close_panel(std::string(app::kStatisticLongNames[static_cast<std::size_t>(statistic)]), name,
                  xs, ys, content.year_by_year ? "Year" : kYearAxisName, true);
}

}  // namespace

void record_head(painter& p, const figure_content& content) {
    p.start_page(content.title);
    p.head_legend({{legend_kind::line, kLine, content.year_by_year ? nullptr : &kMarker,
                    content.median_label},
                   {legend_kind::band, kBand, nullptr, content.band_label},
                   {legend_kind::dashed, kZero, nullptr, "0, the skill threshold of RE and CE"}});
}

void statistic_panels(painter& p, const rect& area, const figure_content& content) {
    const std::vector<rect> cells = grid(area, 2, 3);
    for (int s = 0; s < app::kStatistics; ++s)
        statistic_panel(p, cells[static_cast<std::size_t>(s)], s, content);
}

void draw_figure(const figure_page& page, const figure_content& content, std::ostream& report) {
    painter p(page, false, report);
    record_head(p, content);
    statistic_panels(p, p.body(), content);
}

}  // namespace calver::plot
