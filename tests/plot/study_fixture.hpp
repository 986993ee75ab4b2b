#pragma once
// A study_summary.csv of five records whose VRE and VCE medians are known,
// for the study figure's tests: either every record has the nests 1650, 1700
// and 1750, or the nests vary (record 3's second model begins in 1701, record
// 5 lacks the third).

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "support/expected_text.hpp"

namespace calver::testing {

inline constexpr int kStudyRecords = 5;
inline constexpr int kPositions = 3;
inline constexpr std::array<int, kPositions> kNestYears = {1650, 1700, 1750};
inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();  // written NaN

// The records' medians of VRE and VCE per model position.
inline constexpr std::array<std::array<double, kStudyRecords>, kPositions> kVre = {{
    {0.100, 0.300, -0.200, 0.500, 0.400},
    {0.250, -0.050, -0.100, 0.150, 0.350},
    {0.400, 0.600, 0.000, 0.200, kNone},
}};
inline constexpr std::array<std::array<double, kStudyRecords>, kPositions> kVce = {{
    {-0.100, 0.200, -0.300, 0.400, kNone},
    {0.100, 0.200, 0.300, 0.050, 0.150},
    {0.100, -0.200, -0.100, 0.300, kNone},
}};

enum class nests { shared, varying };

inline std::string value_text(double v) {
    if (std::isnan(v)) return "NaN";
    return decimal(std::lround(v * 1000.0));
}

// Every statistic of every record and model; the four that are not looked at
// get values of their own, and a quoted field or two keep the reader honest.
// With shared nests record 5's third model is there with NaN medians.
inline std::string study_csv(nests kind) {
    std::string csv = "record,model,first_year,statistic,median,p05,p95\r\n";
    for (int r = 1; r <= kStudyRecords; ++r) {
        for (int m = 1; m <= kPositions; ++m) {
            const auto mi = static_cast<std::size_t>(m - 1);
            const auto ri = static_cast<std::size_t>(r - 1);
            if (kind == nests::varying && r == 5 && m == 3) continue;
            const int year = (kind == nests::varying && r == 3 && m == 2) ? 1701 : kNestYears[mi];
            for (std::size_t s = 0; s < kStatistics; ++s) {
                double median = 0.2 + 0.01 * static_cast<double>(r + m + static_cast<int>(s));
                if (kStatisticNames[s] == "VRE") median = kVre[mi][ri];
                if (kStatisticNames[s] == "VCE") median = kVce[mi][ri];
                const std::string name =
                    r == 2 ? "\"" + kStatisticNames[s] + "\"" : kStatisticNames[s];
                csv += std::to_string(r) + "," + std::to_string(m) + "," + std::to_string(year) +
                       "," + name + "," + value_text(median) + "," +
                       value_text(std::isnan(median) ? median : median - 0.1) + "," +
                       value_text(std::isnan(median) ? median : median + 0.1) + "\r\n";
            }
        }
    }
    return csv;
}

}  // namespace calver::testing
