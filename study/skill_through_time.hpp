#pragma once
// Skill through time. From the model each record has in use in a year (the
// rule is model_in_use's, in folder_layout.hpp) follow, year by year, how many
// records have a model in use and how many of those have a median, or a 5th
// percentile, above 0.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/statistics.hpp"
#include "study/failure.hpp"
#include "study/summary_values.hpp"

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

// Counts, for every year of a range and every statistic, the records with a
// model in use and those whose model's median and 5th percentile are above 0.
class skill_by_year {
  public:
    explicit skill_by_year(year_range years);

    // One record: the model in use in each year (models_in_use), and its
    // models.
    void add(const std::vector<int>& in_use, const std::vector<model_summary>& models);

    // study_skill_by_year.csv: the header, then a row for every year and
    // statistic.
    std::string csv_text() const;

  private:
    struct counts {
        std::int64_t median_above = 0, p05_above = 0;
    };
    year_range years_;
    std::vector<std::int64_t> records_;                             // per year
    std::vector<std::array<counts, app::kStatistics>> statistics_;  // per year
};

}  // namespace calver::study
