#pragma once
// Reading DIR/study_skill_by_year.csv, which calver_study writes: for every
// year one row per statistic and region. The header names the columns year,
// statistic, region, records, median_above, p05_above, threshold, weighting,
// area_share_median_above, area_share_p05_above and area_mean_median: how
// many of the region's records have a model in use that year, how many of
// those have a median, and a 5th percentile, above the threshold, and with
// coordinates the share of the region's area they cover. Folders written
// before regions and thresholds have the columns year, statistic, records,
// median_above_0 and p05_above_0, read as the region `all` with the
// threshold 0 and no area.

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "plot/series.hpp"

namespace calver::plot {

struct skill_counts {
    std::vector<int> median_above;  // per year
    std::vector<int> p05_above;
    // Per year, 0 to 1 and a weighted mean; NaN where the file has none
    // (a study without coordinates, or the older layout).
    std::vector<double> area_share_median_above;
    std::vector<double> area_share_p05_above;
    std::vector<double> area_mean_median;
};

// The region `all`: the whole study.
struct skill_table {
    std::vector<int> years;    // ascending, every year once
    std::vector<int> records;  // per year: the records with a model in use
    std::array<skill_counts, app::kStatistics> statistics;
    std::string threshold = "0";  // as the file writes it
    std::string weighting;        // cell_area, cos_lat, or empty without area
    // Whether every year has the area shares of VRE and VCE.
    bool has_area_shares() const;
    // Per year, the share of the records with a model in use that `above`
    // counts (a statistic's median_above or p05_above); NaN for a year
    // without records.
    std::vector<double> record_shares(const std::vector<int>& above) const;
};

// Reads the CSV at `path`. Throws a plot_failure naming the file and the line
// for a file that cannot be read, a header of neither layout, a row with a
// field count other than the header's, a field that is not a whole number, a
// statistic name or a number (or empty, for the area columns), a share
// outside 0 to 1, a count above its year's records, a year whose rows of the
// region `all` disagree on the records or lack a statistic, and a file
// without rows of the region `all`. Rows of other regions are checked and
// left out.
skill_table read_skill_csv(const std::string& path);
skill_table read_skill_csv(std::istream& in, const std::string& name);

}  // namespace calver::plot
