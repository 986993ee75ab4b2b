// The figure of a study: the six statistics' panels of the records' medians,
// and a panel of the share of records (or of the study's area) whose median
// VRE and VCE are above the skill threshold, with how many records each share
// is of.
#include <cstddef>
#include <string>
#include <vector>

#include "plot/detail/model_order.hpp"
#include "plot/detail/record_panels.hpp"

namespace calver::plot {
namespace {

std::vector<legend_entry> share_entries(const study_content& content) {
    const bool by_year = content.panels.year_by_year;
    const std::string above = " above " + content.threshold;
    return {{legend_kind::line, kLine, by_year ? nullptr : &kMarker, "median VRE" + above},
            {legend_kind::line, kSecond, by_year ? nullptr : &kSecondMarker, "median VCE" + above},
            {legend_kind::line, kCount, nullptr,
             by_year ? "records with a model in use" : "records (right axis)"}};
}

std::string share_title(const study_content& content) {
    const std::string above = " above " + content.threshold;
    if (!content.panels.year_by_year) {
        return "Records with skill: median VRE and median VCE" + above;
    }
    return std::string(content.area_weighted ? "Area" : "Records") +
           " with skill: median VRE and VCE of the model in use" + above;
}

void share_panel(painter& p, const rect& frame, const study_content& content) {
    const share_series& shares = content.shares;
    const std::vector<int>& years = content.panels.models.first_years;
    const std::vector<std::size_t> order = by_year(years);
    const std::vector<double> x = in_order(years, order);
    std::vector<double> vre = in_order(shares.vre, order);
    std::vector<double> vce = in_order(shares.vce, order);
    for (double& v : vre)
        v *= 100.0;
    for (double& v : vce)
        v *= 100.0;
    const axis_scale xs = year_scale(years, p.year_intervals(frame, years));
    // 0 to 100 with room for the markers at either end.
    const axis_scale ys = {-5.0, 105.0, 20.0, 0};
    // Year by year a line of markers would be a thick smear; a single year
    // still needs one to be seen.
    const bool markers = !content.panels.year_by_year || x.size() == 1;

    p.open_panel("SHARE", frame, xs, ys);
    if (content.panels.year_by_year) {
        p.polyline(x, vre, kLine, kSolid, markers ? &kMarker : nullptr, 2.5 * kMiddleWidth);
        p.polyline(x, vce, kSecond, kSolid, markers ? &kSecondMarker : nullptr);
    } else {
        p.polyline(x, vre, kLine, kSolid, &kMarker);
        p.polyline(x, vce, kSecond, kSolid, &kSecondMarker);
    }
    p.close_panel(share_title(content),
                  std::string(content.area_weighted ? "Area" : "Records") + " above " +
                      content.threshold + " (%)",
                  xs, ys, content.panels.year_by_year ? "Year" : kYearAxisName);

    p.count_axis("COUNT", frame, xs, x, in_order(shares.records, order));
}

// A PDF's second page: the share panel across it, under its legend.
void share_page(painter& p, const study_content& content) {
    const double t = p.layout().text;
    p.start_page(content.panels.title);
    p.head_legend(share_entries(content));
    rect frame = frame_in(p.body(), t);
    frame.x1 -= kCountAxisRoom * t;  // the count's axis at the right
    share_panel(p, frame, content);
}

// On one page, the share panel takes two thirds of `area`'s width, its
// legend the rest.
void share_row(painter& p, const rect& area, const study_content& content) {
    const double t = p.layout().text;
    const std::vector<rect> columns = grid(area, 1, 3);
    rect frame = frame_in({columns[0].x0, columns[1].x1, area.y0, area.y1}, t);
    frame.x1 -= kCountAxisRoom * t;  // the count's axis at the right
    share_panel(p, frame, content);
    p.legend_column(share_entries(content), columns[2].x0 + 1.0 * t, frame.y1 - 1.0 * t);
}

}  // namespace

void draw_study_figure(const figure_page& page, const study_content& content,
                       std::ostream& report) {
    painter p(page, true, report);
    record_head(p, content.panels);
    if (p.layout().pdf) {
        statistic_panels(p, p.body(), content.panels);
        share_page(p, content);
        return;
    }
    // A study on one page keeps its bottom third for the share panel.
    rect body = p.body();
    rect share_area = body;
    const double third = (body.y1 - body.y0) / 3.0;
    share_area.y1 = body.y0 + third;
    body.y0 = share_area.y1;
    statistic_panels(p, body, content.panels);
    share_row(p, share_area, content);
}

}  // namespace calver::plot
