#pragma once
// Skill through time. From the model each record has in use in a year (the
// rule is model_in_use's, in folder_layout.hpp) follow, year by year and
// region by region, how many records have a model in use and how many of those
// have a median, or a 5th percentile, above a threshold (0 by default), and
// with coordinates which share of the region's area that is.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/statistics.hpp"
#include "study/failure.hpp"
#include "study/outputs/area_weights.hpp"
#include "study/outputs/coordinates.hpp"
#include "study/outputs/regions.hpp"
#include "study/outputs/summary_values.hpp"

namespace calver::study {

struct year_range {
    std::int32_t first = 0, last = 0;
    std::size_t size() const { return static_cast<std::size_t>(last - first + 1); }
};

// The most years a range may span: every year costs a slice of study.nc.
inline constexpr std::int32_t kMostYears = 20000;

// A range as "FIRST:LAST" (FIRST <= LAST, at most kMostYears years), and
// back. Parsing throws a refusal (study_failure) with a sentence for the user.
year_range parse_year_range(const std::string& text);
std::string year_range_text(year_range years);

// For each year of `years`, the position (from 0) of the model in use
// (model_in_use), or -1 before the earliest model; `first_years` gives each
// model's first year (nothing for one whose year could not be read).
std::vector<int> models_in_use(const std::vector<std::optional<std::int32_t>>& first_years,
                               year_range years);

// What skill through time is told with: the threshold a median or 5th
// percentile must be above, the regions, and with coordinates the weighting of
// the records' areas.
struct skill_settings {
    double threshold = 0;
    std::vector<region> regions = study_regions({}, false, false);
    std::optional<area_weighting> weighting;  // with coordinates
};

// One region's skill in one year by one statistic. The shares and the mean
// are NaN without a weighting; the shares when the region holds no record,
// the mean when no record of it has a model in use with a median.
struct skill_cell {
    std::int64_t records = 0;  // with a model in use (any statistic)
    std::int64_t median_above = 0, p05_above = 0;
    double area_share_median_above = 0, area_share_p05_above = 0, area_mean_median = 0;
};

// Counts, for every year of a range, every statistic and every region, the
// records with a model in use and those whose model's median and 5th
// percentile are above the threshold, and with a weighting their shares of
// the region's area and the area-weighted mean of their medians. A value is
// taken as the summary prints it (three decimals); one it could not print
// never has skill.
class skill_by_year {
  public:
    skill_by_year(year_range years, skill_settings settings);

    // One record: the model in use in each year (models_in_use), its models,
    // and its place (null without coordinates). Records go in ascending
    // order, so that every writer of the sums gets the same numbers.
    void add(const std::vector<int>& in_use, const std::vector<model_summary>& models,
             const grid_point* place);

    const skill_settings& settings() const { return settings_; }
    year_range years() const { return years_; }
    skill_cell cell(std::size_t region, std::size_t year, std::size_t statistic) const;

    // study_skill_by_year.csv: the header, then a row for every year,
    // statistic and region.
    std::string csv_text() const;

  private:
    struct sums {
        std::int64_t median_above = 0, p05_above = 0;
        double weight_median_above = 0, weight_p05_above = 0;
        double weight_with_median = 0, weighted_medians = 0;
    };
    struct year_sums {
        std::int64_t records = 0;
        std::array<sums, app::kStatistics> statistics{};
    };
    std::size_t at(std::size_t region, std::size_t year) const {
        return region * years_.size() + year;
    }
    year_range years_;
    skill_settings settings_;
    std::vector<year_sums> sums_;        // per region, then year
    std::vector<double> region_weight_;  // per region: its records' weights together
};

}  // namespace calver::study
