#pragma once
// The six statistics and the files that hold them, always in this order:
// every loop, file name, console label, summary column and figure panel
// follows it. Statistics are counted from 0 everywhere. This header is the one
// place that says these facts; the three programs all read them from here.

#include <array>
#include <cstddef>
#include <string_view>

namespace calver::app {

inline constexpr int kStatistics = 6;

// A statistic's place in every list below.
enum statistic_index : int { kCrsq = 0, kCvre = 1, kVrsq = 2, kVrrq = 3, kVre = 4, kVce = 5 };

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
inline constexpr int kPercentileParts = 3;  // median, 5th, 95th
inline constexpr int kSummaryValues = kPercentileParts * kStatistics;
inline constexpr std::size_t kSummaryLineWidth =
    kSummaryYearWidth + kSummaryValueWidth * static_cast<std::size_t>(kSummaryValues);

// Where a statistic's three results stand among a summary line's 18 values.
enum percentile_part : int { kMedian = 0, kP05 = 1, kP95 = 2 };
constexpr int summary_value_index(int statistic, percentile_part part) {
    return kPercentileParts * statistic + part;
}

// The summary file's first line: "MOD" over the years, then NAME and MD, 05 or
// 95 over each value, right-aligned in their columns.
inline constexpr std::string_view kSummaryHeader =
    "   MOD  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05  CVRE95  VRSQMD  VRSQ05  VRSQ95"
    "  VRRQMD  VRRQ05  VRRQ95   VREMD   VRE05   VRE95   VCEMD   VCE05   VCE95";
static_assert(kSummaryHeader.size() == kSummaryLineWidth);

// The heading of summary value k (0 to 17) without its blanks, "CRSQMD" to "VCE95".
constexpr std::string_view summary_heading(int k) {
    const std::string_view field = kSummaryHeader.substr(
        kSummaryYearWidth + kSummaryValueWidth * static_cast<std::size_t>(k), kSummaryValueWidth);
    return field.substr(field.find_first_not_of(' '));
}

// Whether the header names the statistics in their order, each with its parts.
constexpr bool summary_header_names_the_statistics() {
    constexpr std::string_view kPartNames[kPercentileParts] = {"MD", "05", "95"};
    if (kSummaryHeader.substr(0, kSummaryYearWidth) != "   MOD") return false;
    for (int k = 0; k < kSummaryValues; ++k) {
        const std::string_view heading = summary_heading(k);
        const std::string_view name =
            kStatisticNames[static_cast<std::size_t>(k / kPercentileParts)];
        if (heading.substr(0, name.size()) != name ||
            heading.substr(name.size()) != kPartNames[k % kPercentileParts]) {
            return false;
        }
    }
    return true;
}
static_assert(summary_header_names_the_statistics());

// File units of a run.
inline constexpr int kTableUnit = 8;  // the extraction table, from the dialogue to the end
inline constexpr int kWorkUnit = 9;   // run files, then per-statistic tables, then the summary
inline constexpr int kListUnit = 10;  // the list file, during the dialogue

}  // namespace calver::app
