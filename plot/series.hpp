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
#include "plot/plot_failure.hpp"

namespace calver::plot {

// The statistic of a name as app::kStatisticNames spells it (counted from 0,
// as app::statistic_index counts), -1 for none.
inline int statistic_named(std::string_view name) {
    for (std::size_t s = 0; s < app::kStatisticNames.size(); ++s)
        if (app::kStatisticNames[s] == name) return static_cast<int>(s);
    return -1;
}

// "CRSQ, CVRE, VRSQ, VRRQ, VRE, VCE": the names a statistic may be given by,
// for the messages that refuse another.
inline std::string statistic_names_listed() {
    std::string list;
    for (std::string_view name : app::kStatisticNames)
        list.append(list.empty() ? "" : ", ").append(name);
    return list;
}

// RE and CE: above 0 a model beats the calibration mean, the usual test of
// skill; their panels have a zero line and their maps are centred on 0.
inline bool has_skill_threshold(int statistic) {
    return statistic == app::kCvre || statistic == app::kVre || statistic == app::kVce;
}

struct statistic_series {
    std::vector<float> median;
    std::vector<float> p05;
    std::vector<float> p95;
};

struct model_series {
    std::vector<int> first_years;
    std::array<statistic_series, app::kStatistics> statistics;
};

// "FILE:LINE: text", or "FILE: text" for a line of 0.
inline std::string located(const std::string& file, long line, const std::string& text) {
    // Built in steps: g++ 12 takes a literal + std::string&& for an
    // overlapping copy (a false -Wrestrict).
    std::string where = file;
    if (line > 0) {
        where += ':';
        where += std::to_string(line);
    }
    return where + ": " + text;
}

// The statistic that a file's field `text` names; throws a plot_failure at
// `file`:`line` for another name.
inline int statistic_in_field(const std::string& text, const std::string& file, long line) {
    const int statistic = statistic_named(text);
    if (statistic < 0) {
        throw bad_input(
            located(file, line,
                    "statistic is not one of " + statistic_names_listed() + ": \"" + text + "\""));
    }
    return statistic;
}

}  // namespace calver::plot
