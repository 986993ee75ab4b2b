#pragma once
// The skill through time in study.nc: a region dimension with the regions'
// names and boxes, and per statistic the counts of skill, the shares of area
// with skill and the area-weighted mean of the medians, by region and year.
// The sums are made here from the records as study.nc takes them, by the same
// skill_by_year that writes study_skill_by_year.csv.

#include <array>
#include <cstdint>
#include <vector>

#include "app/statistics.hpp"
#include "study/outputs/skill_through_time.hpp"

namespace calver::study {

class netcdf_skill {
  public:
    netcdf_skill(year_range years, const skill_settings& settings) : skill_(years, settings) {}

    // Defines the region dimension and the variables in file `id`, beside the
    // dimension `year`.
    void define(int id, int year_dimension);
    // The record's skill, in ascending order of records.
    void add(const std::vector<int>& in_use, const std::vector<model_summary>& models,
             const grid_point* place) {
        skill_.add(in_use, models, place);
    }
    // Writes the regions and their skill (in data mode, after every record).
    void write(int id) const;

  private:
    struct statistic_variables {
        int median_above = -1, p05_above = -1;
        int share_median_above = -1, share_p05_above = -1, mean_median = -1;
    };
    void define_regions(int id);
    void define_statistic(int id, std::size_t s, const int dims[2]);

    skill_by_year skill_;
    int region_var_ = -1, records_var_ = -1;
    std::array<int, 4> box_vars_{};
    std::array<statistic_variables, app::kStatistics> statistics_{};
    int region_dimension_ = -1;
};

}  // namespace calver::study
