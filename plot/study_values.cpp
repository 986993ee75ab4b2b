// The numbers of a study's figure. A first table: a row per first year and
// statistic, and for VRE and VCE the share of the records with skill; the
// study figure's own owner may lay it out anew.
#include <cmath>
#include <cstdio>

#include "app/statistics.hpp"
#include "plot/figure_values.hpp"

namespace calver::plot {

values_table study_values_of(const figure_content& content) {
    values_table table;
    table.columns = {"first_year", "statistic", "median", "p05", "p95", "records", "share_above_0"};
    const model_series& m = content.models;
    const share_series& shares = *content.shares;
    for (std::size_t k = 0; k < m.first_years.size(); ++k) {
        for (int s = 0; s < app::kStatistics; ++s) {
            const statistic_series& series = m.statistics[static_cast<std::size_t>(s)];
            std::string share;
            const double value = s == app::kVre   ? shares.vre[k]
                                 : s == app::kVce ? shares.vce[k]
                                                  : NAN;
            if (std::isfinite(value)) {
                char text[32];
                std::snprintf(text, sizeof text, "%.6f", value);
                share = text;
            }
            table.rows.push_back({std::to_string(m.first_years[k]),
                                  std::string(app::kStatisticNames[static_cast<std::size_t>(s)]),
                                  value_text(series.median[k]), value_text(series.p05[k]),
                                  value_text(series.p95[k]), std::to_string(shares.records[k]),
                                  share});
        }
    }
    return table;
}

}  // namespace calver::plot
