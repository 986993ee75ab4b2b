#include "study/skill_through_time.hpp"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace calver::study {
namespace {

std::optional<std::int32_t> year_of(std::string_view text) {
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

year_range parse_year_range(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string usage =
        "--years wants FIRST:LAST, two years such as 1000:2000, not '" + text + "'";
    if (colon == std::string::npos) throw std::invalid_argument(usage);
    auto first = year_of(std::string_view(text).substr(0, colon));
    auto last = year_of(std::string_view(text).substr(colon + 1));
    if (!first || !last) throw std::invalid_argument(usage);
    if (*first > *last) {
        throw std::invalid_argument("--years " + text + ": the first year is after the last");
    }
    if (static_cast<std::int64_t>(*last) - *first >= kMostYears) {
        throw std::invalid_argument("--years " + text + ": more than " +
                                    std::to_string(kMostYears) + " years");
    }
    return {*first, *last};
}

std::vector<int> models_in_use(const std::vector<std::optional<std::int32_t>>& first_years,
                               year_range years) {
    // The models by first year; a year takes the last one that has begun.
    std::vector<std::pair<std::int32_t, int>> starts;
    for (std::size_t m = 0; m < first_years.size(); ++m)
        if (first_years[m]) starts.emplace_back(*first_years[m], static_cast<int>(m));
    std::sort(starts.begin(), starts.end());
    std::vector<int> in_use(static_cast<std::size_t>(years.last - years.first + 1), -1);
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
    : years_(years),
      records_(static_cast<std::size_t>(years.last - years.first + 1), 0),
      statistics_(records_.size()) {}

void skill_by_year::add(const std::vector<int>& in_use,
                        const std::vector<std::array<float, 3 * app::kStatistics>>& values) {
    for (std::size_t y = 0; y < records_.size() && y < in_use.size(); ++y) {
        if (in_use[y] < 0) continue;
        const auto& model = values[static_cast<std::size_t>(in_use[y])];
        ++records_[y];
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            // A value the summary could not print reads as NaN: never skill.
            if (model[3 * s] > 0.0f) ++statistics_[y][s].median_above;
            if (model[3 * s + 1] > 0.0f) ++statistics_[y][s].p05_above;
        }
    }
}

std::string skill_by_year::csv_text() const {
    std::string text = "year,statistic,records,median_above_0,p05_above_0\n";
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
