// The figure of a study: the six statistics' panels of the records' medians,
// and a panel of the share of records whose median VRE and VCE are above 0,
// with how many records each share is of.
#include <cstddef>
#include <string>
#include <vector>

#include "plot/detail/model_order.hpp"
#include "plot/detail/record_panels.hpp"

namespace calver::plot {
namespace {

std::vector<legend_entry> share_entries() {
    return {{legend_kind::line, kLine, &kMarker, "median VRE above 0"},
            {legend_kind::line, kSecond, &kSecondMarker, "median VCE above 0"},
            {legend_kind::line, kCount, nullptr, "records (right axis)"}};
}

void share_panel(painter& p, const rect& frame, const figure_content& content) {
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
        year_scale(content.models.first_years, p.year_intervals(frame, content.models.first_years));
    // 0 to 100 with room for the markers at either end.
    const axis_scale ys = {-5.0, 105.0, 20.0, 0};

    p.open_panel("SHARE", frame, xs, ys);
    p.polyline(x, vre, kLine, kSolid, &kMarker);
    p.polyline(x, vce, kSecond, kSolid, &kSecondMarker);
    p.close_panel("Records with skill: median VRE and median VCE above 0", "Records above 0 (%)",
                  xs, ys);

    p.count_axis("COUNT", frame, xs, x, in_order(shares.records, order));
}

// A PDF's second page: the share panel across it, under its legend.
void share_page(painter& p, const figure_content& content) {
    const double t = p.layout().text;
    p.start_page(content.title);
    p.head_legend(share_entries());
    rect frame = frame_in(p.body(), t);
    frame.x1 -= kCountAxisRoom * t;  // the count's axis at the right
    share_panel(p, frame, content);
}

// On one page, the share panel takes two thirds of `area`'s width, its
// legend the rest.
void share_row(painter& p, const rect& area, const figure_content& content) {
    const double t = p.layout().text;
    const std::vector<rect> columns = grid(area, 1, 3);
    rect frame = frame_in({columns[0].x0, columns[1].x1, area.y0, area.y1}, t);
    frame.x1 -= kCountAxisRoom * t;  // the count's axis at the right
    share_panel(p, frame, content);
    p.legend_column(share_entries(), columns[2].x0 + 1.0 * t, frame.y1 - 1.0 * t);
}

}  // namespace

void draw_study_figure(const figure_page& page, const figure_content& content,
                       std::ostream& report) {
    painter p(page, true, report);
    record_head(p, content);
    if (p.layout().pdf) {
        statistic_panels(p, p.body(), content);
        share_page(p, content);
        return;
    }
    // A study on one page keeps its bottom third for the share panel.
    rect body = p.body();
    rect share_area = body;
    const double third = (body.y1 - body.y0) / 3.0;
    share_area.y1 = body.y0 + third;
    body.y0 = share_area.y1;
    statistic_panels(p, body, content);
    share_row(p, share_area, content);
}

}  // namespace calver::plot
