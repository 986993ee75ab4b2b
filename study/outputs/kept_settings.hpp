#pragma once
// The settings a study keeps in its folder (written with the study files),
// read back for every later writing of them: the range of years, the regions
// of a regions file and the threshold of skill. Each is nothing when none was
// kept; a kept file that cannot be read is refused (study_failure).
#include <optional>
#include <vector>

#include "study/folder/study_dir.hpp"
#include "study/outputs/regions.hpp"
#include "study/outputs/skill_through_time.hpp"

namespace calver::study {

std::optional<year_range> kept_years(const study_dir& dir);
std::optional<std::vector<region>> kept_regions(const study_dir& dir);
std::optional<double> kept_threshold(const study_dir& dir);

}  // namespace calver::study
