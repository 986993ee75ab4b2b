/*
 * Counts, for each year of a range, how many records have a model in use and how many of those
 * show skill. models_in_use() gives one record's model index per year, add() takes that list with
 * the record's model summaries, and csv_text() writes the totals. Entry 0 of these per-year lists
 * is the range's first year, so the same range must serve throughout.
 */
#include "study/skill_through_time.hpp"

#include "study/detail/plain_text.hpp"
#include "study/failure.hpp"
#include "study/folder_layout.hpp"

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
    // Both ends count, so 1000:2000 has a difference of 1000 but 1001 years, hence >=. The
    // subtraction is done in 64 bits because the ends of a wide range can differ by more than an
    // int32 holds.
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
    // The model in use changes only in a year a model begins: the rule is
    // asked there and at the range's start, and holds until the next change.
    std::vector<std::int32_t> changes = {years.first};
    for (const std::optional<std::int32_t>& first : first_years)
        if (first && *first > years.first && *first <= years.last) changes.push_back(*first);
    std::sort(changes.begin(), changes.end());
    changes.erase(std::unique(changes.begin(), changes.end()), changes.end());
    std::vector<int> in_use(years.size(), -1);
    const auto offset = [&](std::int32_t year) {
        return static_cast<std::ptrdiff_t>(static_cast<std::int64_t>(year) - years.first);
    };
    for (std::size_t c = 0; c < changes.size(); ++c) {
        const std::ptrdiff_t until = c + 1 < changes.size()
                                         ? offset(changes[c + 1])
                                         : static_cast<std::ptrdiff_t>(in_use.size());
        std::fill(in_use.begin() + offset(changes[c]), in_use.begin() + until,
                  model_in_use(first_years, changes[c]));
    }
    return in_use;
}

skill_by_year::skill_by_year(year_range years)
    : years_(years), records_(years.size(), 0), statistics_(records_.size()) {}

void skill_by_year::add(const std::vector<int>& in_use, const std::vector<model_summary>& models) {
    for (std::size_t y = 0; y < records_.size() && y < in_use.size(); ++y) {
        // A negative index means no model that year, and the record is not counted there.
        if (in_use[y] < 0) continue;
        // The index is not checked against `models`, which must be in the order of the first years
        // given to models_in_use().
        const auto& model = models[static_cast<std::size_t>(in_use[y])].value;
        // Counted before the values are looked at, so a record whose values are NaN still adds to
        // the year's total, though not to the counts above zero.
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
    std::string text = skill_by_year_csv_header();
    for (std::size_t y = 0; y < records_.size(); ++y) {
        // Each year gets a row per statistic, with zeros where no record counted. The order of the
        // fields has to match skill_by_year_csv_header().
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
