/*
 * Assembles what a study's figure draws and turns the same content into a table of numbers.
 * study_by_first_year takes series, shares and counts from aggregate_study alone, while
 * study_year_by_year joins the series of aggregate_by_year with shares and counts from the skill
 * table. values_of accepts either result and reads series, shares and counts by one common index
 * into first_years, so they all need an entry for each year listed there.
 */
#include "plot/study_content.hpp"

#include <cmath>
#include <cstdio>

#include "plot/detail/model_order.hpp"
#include "plot/figure_values.hpp"
#include "plot/study_aggregate.hpp"

namespace calver::plot {
namespace {

std::string percent_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

}  // namespace

study_content study_by_first_year(const study_table& table) {
    study_figure figure = aggregate_study(table);
    study_content content;
    // Only the models are moved out; the shares and counts read below are separate members and
    // remain intact.
    content.panels.models = std::move(figure.models);
    content.panels.median_label = "median of the records' medians";
    content.panels.band_label = "5th–95th percentile of the records' medians";
    content.shares = {figure.vre_above_zero, figure.vce_above_zero, figure.record_counts};
    content.records = figure.records;
    return content;
}

study_content study_year_by_year(const study_table& table, const skill_table& skill) {
    // The skill table's years drive the aggregation and also become the axis below, so series and
    // shares refer to the same years.
    study_years figure = aggregate_by_year(table, skill.years);
    study_content content;
    content.panels.models.first_years = skill.years;
    content.panels.models.statistics = std::move(figure.statistics);
    content.panels.year_by_year = true;
    content.panels.median_label = "median over the records of the median of the model in use";
    content.panels.band_label = "5th–95th percentile over the records";
    content.threshold = skill.threshold;
    content.area_weighted = skill.has_area_shares();
    // The choice between area and record shares is made once for the whole study, so VRE and VCE
    // are never on different bases.
    for (int statistic : {app::kVre, app::kVce}) {
        const auto s = static_cast<std::size_t>(statistic);
        std::vector<double> shares = content.area_weighted
                                         ? skill.statistics[s].area_share_median_above
                                         : skill.record_shares(skill.statistics[s].median_above);
        (statistic == app::kVre ? content.shares.vre : content.shares.vce) = std::move(shares);
    }
    content.shares.records = skill.records;
    content.records = figure.study_records;
    return content;
}

values_table values_of(const study_content& content) {
    const model_series& models = content.panels.models;
    values_table table;
    table.columns = {"panel", "series", content.panels.year_by_year ? "year" : "first_year",
                     "value"};
    // Holds indexes rather than years; the loops below walk them so that rows follow the years
    // while the series stay unsorted.
    const std::vector<std::size_t> order = by_year(models.first_years);
    auto add = [&](const std::string& panel, const char* series, std::size_t k,
                   const std::string& value) {
        table.rows.push_back({panel, series, std::to_string(models.first_years[k]), value});
    };
    for (std::size_t s = 0; s < app::kStatistics; ++s) {
        const std::string panel(app::kStatisticNames[s]);
        const statistic_series& series = models.statistics[s];
        for (std::size_t k : order) {
            for (const auto& [name, values] :
                 {std::pair{"median", &series.median}, std::pair{"p05", &series.p05},
                  std::pair{"p95", &series.p95}}) {
                const float v = (*values)[k];
                // Leaves out infinities as well as NaN, although an infinite median does take part
                // in the percentiles.
                if (std::isfinite(v)) add(panel, name, k, shortest_text(v));
            }
        }
    }
    for (std::size_t k : order) {
        for (const auto& [name, values] :
             {std::pair{"VRE", &content.shares.vre}, std::pair{"VCE", &content.shares.vce}}) {
            const double v = (*values)[k];
            // Shares are stored as fractions and written in percent: 0.625 becomes 62.5000.
            if (std::isfinite(v)) add("SHARE", name, k, percent_text(100.0 * v));
        }
    }
    // Counts are integers and always written, so a year without a finite share still has its COUNT
    // row.
    for (std::size_t k : order)
        add("COUNT", "records", k, std::to_string(content.shares.records[k]));
    return table;
}

}  // namespace calver::plot
