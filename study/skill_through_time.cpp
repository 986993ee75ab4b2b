#include "study/skill_through_time.hpp"

#include "study/detail/plain_text.hpp"
#include "study/failure.hpp"

#include <algorithm>

namespace calver::study {

year_range parse_year_range(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string usage =
        "--years wants FIRST:LAST, two years such as 1000:2000, not '" + text + "'";
    if (colon == std::string::npos) throw refused(usage);
    auto first = detail::whole_int32(std::string_view(text).substr(0, colon));
    auto last = detail::whole_int32(std::string_view(text).substr(colon + 1));
    if (!first || !last) throw refused(usage);
    if (*first > *last) {
        throw refused("--years " + text + ": the first year is after the last");
    }
    if (static_cast<std::int64_t>(*last) - *first >= kMostYears) {
        throw refused("--years " + text + ": more than " + std::to_string(kMostYears) + " years");
    }
    return {*first, *last};
}

std::string year_range_text(year_range years) {
    return std::to_string(years.first) + ":" + std::to_string(years.last);
}

std::vector<int> models_in_use(const std::vector<std::optional<std::int32_t>>& first_years,
                               year_range years) {
    // The models by first year; a year takes the last one that has begun.
    std::vector<std::pair<std::int32_t, int>> starts;
    for (std::size_t m = 0; m < first_years.size(); ++m)
        if (first_years[m]) starts.emplace_back(*first_years[m], static_cast<int>(m));
    std::sort(starts.begin(), starts.end());
    std::vector<int> in_use(years.size(), -1);
    std::size_t next = 0;
    int current = -1;
    for (std::size_t y = 0; y < in_use.size(); ++y) {
        const auto year = static_cast<std::int32_t>(years.first + static_cast<std::int64_t>(y));
        while (next < starts.size() && starts[next].first <= year)
            current = starts[next++].second;
        in_use[y] = current;
    }
    return in_use;
}

skill_by_year::skill_by_year(year_range years)
    : years_(years), records_(years.size(), 0), statistics_(records_.size()) {}

void skill_by_year::add(const std::vector<int>& in_use, const std::vector<model_summary>& models) {
    for (std::size_t y = 0; y < records_.size() && y < in_use.size(); ++y) {
        if (in_use[y] < 0) continue;
        const auto& model = models[static_cast<std::size_t>(in_use[y])].value;
        ++records_[y];
        for (int s = 0; s < app::kStatistics; ++s) {
            // A value the summary could not print reads as NaN: never skill.
            const auto at = [&](app::percentile_part part) {
                return model[static_cast<std::size_t>(app::summary_value_index(s, part))];
            };
            auto& above = statistics_[y][static_cast<std::size_t>(s)];
            if (at(app::kMedian) > 0.0f) ++above.median_above;
            if (at(app::kP05) > 0.0f) ++above.p05_above;
        }
    }
}

std::string skill_by_year::csv_text() const {
    std::string text = kHeader;
    for (std::size_t y = 0; y < records_.size(); ++y) {
        const std::string year = std::to_string(years_.first + static_cast<std::int64_t>(y));
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            text += year + "," + std::string(app::kStatisticNames[s]) + "," +
                    std::to_string(records_[y]) + "," +
                    std::to_string(statistics_[y][s].median_above) + "," +
                    std::to_string(statistics_[y][s].p05_above) + "\n";
        }
    }
    return text;
}

}  // namespace calver::study
