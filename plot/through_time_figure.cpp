// Skill through time: per statistic, year by year, the share of the records
// with a model in use whose median, and whose 5th percentile, is above the skill threshold (0 by
// default), and how many records have a model in use.
#include <cstddef>
#include <string>
#include <vector>

#include "plot/figure.hpp"
#include "plot/painter.hpp"

namespace calver::plot {
namespace {

void through_time_legend(painter& p, const std::string& threshold) {
    p.head_legend(
        {{legend_kind::line, kLine, nullptr, "median above " + threshold},
         {legend_kind::line, kSecond, nullptr,
          "5th percentile above " + threshold + " (skill in 95 % of the replicates)"},
         {legend_kind::line, kCount, nullptr, "records with a model in use (right axis)"}});
}

// One statistic's panel; `panel` counts the figure's panels, from 0.
void through_time_panel(painter& p, const rect& cell, const through_time_content& content,
                        std::size_t panel) {
    const through_time_content::statistic_shares& shares = content.statistics[panel];
    rect frame = frame_in(cell, p.layout().text);
    frame.x1 -= kCountAxisRoom * p.layout().text;
    std::vector<double> x, median, p05, counts;
    for (std::size_t y = 0; y < content.years.size(); ++y) {
        x.push_back(content.years[y]);
        median.push_back(100.0 * shares.median_share[y]);
        p05.push_back(100.0 * shares.p05_share[y]);
        counts.push_back(content.records[y]);
    }
    const axis_scale xs = year_scale(content.years, p.year_intervals(frame, content.years));
    const axis_scale ys = {-5.0, 105.0, 20.0, 0};
    const auto shown = static_cast<std::size_t>(shares.statistic);
    const std::string name(app::kStatisticNames[shown]);
    p.open_panel(name, frame, xs, ys);
    // A narrow line over a wide one: where the two shares are equal both stay
    // in sight.
    // A single year is a marker, as a line needs two.
    const bool alone = x.size() == 1;
    p.polyline(x, median, kLine, kSolid, alone ? &kMarker : nullptr, 2.5 * kMiddleWidth);
    p.polyline(x, p05, kSecond, kSolid, alone ? &kSecondMarker : nullptr);
    p.close_panel(std::string(app::kStatisticLongNames[shown]) + " (" + name + ")",
                  "Records with skill (%)", xs, ys, "Year");
    p.count_axis(name + "_COUNT", frame, xs, x, counts);
}

}  // namespace

void draw_through_time(const figure_page& page, const through_time_content& content,
                       std::ostream& report) {
    painter p(page, false, report);
    p.start_page(content.title);
    through_time_legend(p, content.threshold);
    const std::vector<rect> rows = grid(p.body(), static_cast<int>(content.statistics.size()), 1);
    for (std::size_t s = 0; s < content.statistics.size(); ++s)
        through_time_panel(p, rows[s], content, s);
}

}  // namespace calver::plot
