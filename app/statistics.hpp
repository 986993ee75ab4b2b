#pragma once
// The six statistics, always in this order: every loop, file name, console label
// and summary column follows it.

#include <array>
#include <cstddef>
#include <string_view>

namespace calver::app {

inline constexpr int kStatistics = 6;

inline constexpr std::array<std::string_view, kStatistics> kTableNames = {
    "TOLK_CalVer_Stats_CRSQ.txt", "TOLK_CalVer_Stats_CVRE.txt", "TOLK_CalVer_Stats_VRSQ.txt",
    "TOLK_CalVer_Stats_VRRQ.txt", "TOLK_CalVer_Stats_VRE.txt",  "TOLK_CalVer_Stats_VCE.txt",
};

inline constexpr std::array<std::string_view, kStatistics> kStatisticNames = {
    "CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE",
};

// What each statistic measures, spelled out for readers of the study's files.
inline constexpr std::array<std::string_view, kStatistics> kStatisticLongNames = {
    "calibration R squared",           "calibration cross-validation reduction of error",
    "verification R squared",          "verification regression R squared",
    "verification reduction of error", "verification coefficient of efficiency",
};

// The extraction table's header line, each heading over its column.
inline constexpr std::string_view kExtractionHeader =
    "   GPT   MOD   IFYR    CRSQ    CVRE    VRSQ    VRRQ     VRE     VCE";

inline constexpr std::string_view kSummaryName = "Vorlik_CalVer_Stats_Summary.txt";

// A summary line: the model's first year in 6 columns, then for each statistic
// its median, 5th and 95th percentile in 8 columns each.
inline constexpr std::size_t kSummaryYearWidth = 6;
inline constexpr std::size_t kSummaryValueWidth = 8;
inline constexpr int kSummaryValues = 3 * kStatistics;

// File units of a run.
inline constexpr int kTableUnit = 8;  // the extraction table, from the dialogue to the end
inline constexpr int kWorkUnit = 9;   // run files, then per-statistic tables, then the summary
inline constexpr int kListUnit = 10;  // the list file, during the dialogue

}  // namespace calver::app
