#pragma once
// What a figure shows, whichever input it came from: per model (in the order of
// the input) its first year and, for each of the six statistics, a middle value
// with a band around it. A value that cannot be drawn (NaN, an infinity, digits
// that were never written) stays in place as it is and is left out when drawn.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/statistics.hpp"

namespace calver::plot {

inline constexpr int kStatistics = app::kStatistics;

// Positions of the statistics in app::kStatisticNames.
inline constexpr int kVre = 4;
inline constexpr int kVce = 5;

// The position of a statistic given by its name, -1 for none.
inline int statistic_index(std::string_view name) {
    for (std::size_t s = 0; s < app::kStatisticNames.size(); ++s)
        if (app::kStatisticNames[s] == name) return static_cast<int>(s);
    return -1;
}

// The sentence for a name that is not a statistic's.
inline constexpr const char* kNotAStatistic =
    "statistic is not one of CRSQ, CVRE, VRSQ, VRRQ, VRE, VCE: ";

// RE and CE: above 0 a model beats the calibration mean, the usual test of
// skill; their panels have a zero line and their maps are centred on 0.
inline bool has_skill_threshold(int statistic) {
    const std::string_view name = app::kStatisticNames[static_cast<std::size_t>(statistic)];
    return name == "CVRE" || name == "VRE" || name == "VCE";
}

struct statistic_series {
    std::vector<float> median;
    std::vector<float> p05;
    std::vector<float> p95;
};

struct model_series {
    std::vector<int> first_years;
    std::array<statistic_series, kStatistics> statistics;
};

// A bad input: `what` names the file and, where there is one, the line, as
// "FILE:LINE: what is wrong".
class input_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "FILE:LINE: text", or "FILE: text" for a line of 0.
inline std::string located(const std::string& file, long line, const std::string& text) {
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text;
}

}  // namespace calver::plot
