#pragma once
// What a figure shows, whichever input it came from: per model (in the order of
// the input) its first year and, for each of the six statistics, a middle value
// with a band around it. A value that cannot be drawn (NaN, an infinity, digits
// that were never written) stays in place as it is and is left out when drawn.

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/statistics.hpp"

namespace calver::plot {

inline constexpr int kStatistics = app::kStatistics;

// Positions of the statistics in app::kStatisticNames.
inline constexpr int kVre = 4;
inline constexpr int kVce = 5;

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
