#pragma once
// The study files written from what the folder holds (by a run's last stage
// and by --collect): the coordinates given or kept, checked against the
// completed records; the years, regions and threshold given or kept; then the
// CSV files and study.nc. And the study's figures, drawn by calver_plot.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "study/folder/study_dir.hpp"
#include "study/outputs/coordinates.hpp"
#include "study/outputs/study_files.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {

// The coordinates the study's files will carry: those given, else those the
// folder keeps (or none); `missing` says which completed records have no
// place (one that failed has no place in the files that need them).
struct coordinates_check {
    std::optional<coordinate_table> coordinates;
    std::string missing;  // empty when every completed record has a place
};
coordinates_check check_coordinates(const study_options& options,
                                    std::optional<coordinate_table> given,
                                    const std::set<std::int32_t>& completed);

// The settings of the study files: the coordinates checked, and the years,
// regions and threshold given now, else those kept (a refusal when those do
// not read, or when there are regions but no coordinates).
study_settings settings_for(const study_options& options, const study_dir& dir,
                            std::optional<coordinate_table> coordinates);

// The study's figures: by first year of the models, and skill through time;
// with coordinates also the map of each record's latest model's VCE median.
// Each that cannot be drawn is told; false then.
bool draw_study_figures(const study_options& options, const study_dir& dir,
                        const study_settings& settings);

}  // namespace calver::study
