#pragma once
// The study folder as calver_study writes it and calver_plot reads it: the
// names of its files and folders, the columns of its CSV files, which model a
// record has in use in a year, and the fields of a record summary's model
// line. Both programs take these facts from here and from nowhere else; the
// layout of the summary line itself is app/statistics.hpp's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/statistics.hpp"

namespace calver::study {

// --- Names ---

// The record of the study's inputs, and the index of its run files.
inline constexpr const char* kManifestName = "study.json";
inline constexpr const char* kIndexName = "study_index.txt";
// The file whose lock the runs of one folder hold.
inline constexpr const char* kLockName = ".calver_study.lock";
// The files that describe the whole study, rewritten by every run.
inline constexpr const char* kSummaryCsv = "study_summary.csv";
inline constexpr const char* kStatusCsv = "study_status.csv";
inline constexpr const char* kSkillByYearCsv = "study_skill_by_year.csv";
inline constexpr const char* kNetcdfName = "study.nc";
// Kept with the study for every writing of the files above.
inline constexpr const char* kCoordinatesName = "coordinates.csv";
inline constexpr const char* kYearsName = "years.txt";
inline constexpr const char* kRegionsName = "regions.txt";
inline constexpr const char* kThresholdName = "skill_threshold.txt";
// A completed record's folder is the prefix and its number (record_12); a
// failed record leaves a file of that number in the failures' folder.
inline constexpr std::string_view kRecordPrefix = "record_";
inline constexpr const char* kFailedFolder = ".failed";
// The figures of a run with --plots: a record's, in its record folder beside
// the summary, and the study's.
inline constexpr std::string_view kRecordFigure = "summary.png";
inline constexpr const char* kStudyFigure = "study.png";
inline constexpr const char* kThroughTimeFigure = "study_through_time.png";
inline constexpr const char* kMapFigure = "study_map_vce.png";
// What a run is still writing (.tmp.<host>.<pid>.<what>), and an old file or
// record folder waiting while a new one takes its place, on file systems that
// cannot swap them (.aside.<host>.<pid>.<what>).
inline constexpr std::string_view kTemporaryPrefix = ".tmp.";
inline constexpr std::string_view kAsidePrefix = ".aside.";

// --- The CSV files' columns ---

// study_summary.csv: a row per record, model position (from 1) and
// statistic. A study with coordinates has the record's place, lon and lat,
// after its number.
enum summary_column : std::size_t {
    kSummaryRecord,
    kSummaryModel,
    kSummaryFirstYear,
    kSummaryStatistic,
    kSummaryMedian,
    kSummaryP05,
    kSummaryP95,
};
inline constexpr std::array<const char*, 7> kSummaryColumns = {
    "record", "model", "first_year", "statistic", "median", "p05", "p95"};
inline constexpr std::array<const char*, 2> kPlaceColumns = {"lon", "lat"};

// study_status.csv: a row per record, its outcome.
inline constexpr std::array<const char*, 4> kStatusColumns = {"record", "status", "models",
                                                              "message"};

// study_skill_by_year.csv: a row per year, statistic and region (all; north
// and south where the study spans the equator; then the regions file's), how
// many of the region's records have a model in use and how many of those have
// skill: a median, or 5th percentile, above the threshold. With coordinates
// also the weighting of the records' areas, the shares of the region's area
// with skill and the area-weighted mean of the medians (empty without).
enum skill_column : std::size_t {
    kSkillYear,
    kSkillStatistic,
    kSkillRegion,
    kSkillRecords,
    kSkillMedianAbove,
    kSkillP05Above,
    kSkillThreshold,
    kSkillWeighting,
    kSkillAreaShareMedianAbove,
    kSkillAreaShareP05Above,
    kSkillAreaMeanMedian,
};
inline constexpr std::array<const char*, 11> kSkillByYearColumns = {"year",
                                                                    "statistic",
                                                                    "region",
                                                                    "records",
                                                                    "median_above",
                                                                    "p05_above",
                                                                    "threshold",
                                                                    "weighting",
                                                                    "area_share_median_above",
                                                                    "area_share_p05_above",
                                                                    "area_mean_median"};
// The columns of the file as studies wrote it before regions and a threshold:
// region all, threshold 0, no area columns.
inline constexpr std::array<const char*, 5> kSkillByYearEarlierColumns = {
    "year", "statistic", "records", "median_above_0", "p05_above_0"};

// The regions every study has: the whole domain, and its parts north (the
// equator included) and south of the equator where it spans it.
inline constexpr const char* kRegionAll = "all";
inline constexpr const char* kRegionNorth = "north";
inline constexpr const char* kRegionSouth = "south";

// The header lines, the columns joined by commas and ended by a line end.
std::string summary_csv_header(bool with_places);
std::string status_csv_header();
std::string skill_by_year_csv_header();

// --- The model in use ---

// The model a nested reconstruction uses in `year`: of the models whose first
// year is not after it, the one with the latest first year; of two with the
// same first year the later one. `first_years` gives each model's first year
// in the models' order (nothing for one whose year is unknown, never in use).
// Its position (from 0), or -1 when no model has begun.
int model_in_use(std::span<const std::optional<std::int32_t>> first_years, std::int32_t year);

// --- A record summary's model lines ---

// Where summary value k (0 to 17) starts on a model line, counted from 0.
constexpr std::size_t summary_value_at(int k) {
    return app::kSummaryYearWidth + app::kSummaryValueWidth * static_cast<std::size_t>(k);
}

// A model line cut into its fields by the summary's columns, blanks kept.
struct summary_fields {
    std::string_view year;
    // In the line's order (app::summary_value_index); empty past its end.
    std::array<std::string_view, app::kSummaryValues> values;
};

// The fields of `line`, which they point into. A line shorter than the
// summary's has its last fields cut short or empty.
summary_fields split_summary_line(std::string_view line);

}  // namespace calver::study
