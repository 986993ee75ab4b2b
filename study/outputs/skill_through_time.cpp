/*
 * Turns the models that records have in use over a range of years into skill by region, year and
 * statistic. models_in_use gives, for one record, a position per year; skill_by_year::add uses
 * those positions to index the models passed with them, so both must come from the same record in
 * the same order. add only accumulates counts and weights in sums_ and region_weight_; cell
 * divides them when asked, and csv_text prints a row for each cell. Results are therefore complete
 * only once the last record has been added.
 */
#include "study/outputs/skill_through_time.hpp"

#include "study/failure.hpp"
#include "study/folder/folder_layout.hpp"
#include "study/outputs/detail/plain_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    // Widened to 64 bits because the difference of two 32-bit years can overflow. The difference
    // is one less than the number of years, hence >=: 1:20000 differs by 19999 and passes, 0:20000
    // spans 20001 years and is refused.
    if (static_cast<std::int64_t>(*last) - *first >= kMostYears) {
        throw refused("--years " + text + ": more than " + std::to_string(kMostYears) + " years");
    }
    return {*first, *last};
}

std::string year_range_text(year_range years) {
    return std::to_string(years.first) + ":" + std::to_string(years.last);
}

// With first years 1000 and 1500 and the range 900:1600, the changes are 900, 1000 and 1500, at
// offsets 0, 100 and 600 of 701. Years 900 to 999 get -1, and the other two stretches get what the
// rule answers for 1000 and for 1500.
std::vector<int> models_in_use(const std::vector<std::optional<std::int32_t>>& first_years,
                               year_range years) {
    // The model in use changes only in a year a model begins: the rule is
    // asked there and at the range's start, and holds until the next change.
    std::vector<std::int32_t> changes = {years.first};
    // A model that begins at or before the range's start is covered by asking the rule there; one
    // that begins after its end would put an offset past the end of in_use.
    for (const std::optional<std::int32_t>& first : first_years)
        if (first && *first > years.first && *first <= years.last) changes.push_back(*first);
    std::sort(changes.begin(), changes.end());
    // Models that begin in the same year make one change, so the rule is asked once for it.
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

namespace {

// A value as the summary prints it, NaN when it printed none.
double printed(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Empty text needs its own test: strtod then leaves end at the start, which is also the end of
    // the text, and would pass as 0. Text with anything left after the number also gives NaN.
    if (text.empty() || end != text.c_str() + text.size()) return std::nan("");
    return value;
}

// A statistic of a model: its median and 5th percentile as printed.
struct model_skill {
    double median = 0, p05 = 0;
};

// Parsed once per record, so that add's loops over regions and years only look numbers up.
std::vector<std::array<model_skill, app::kStatistics>> skill_of(
    const std::vector<model_summary>& models) {
    std::vector<std::array<model_skill, app::kStatistics>> skill(models.size());
    for (std::size_t m = 0; m < models.size(); ++m)
        for (int s = 0; s < app::kStatistics; ++s) {
            const auto at = [&](app::percentile_part part) {
                return printed(
                    models[m].text[static_cast<std::size_t>(app::summary_value_index(s, part))]);
            };
            skill[m][static_cast<std::size_t>(s)] = {at(app::kMedian), at(app::kP05)};
        }
    return skill;
}

std::string fraction_text(double value) {
    if (std::isnan(value)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace

// The sizes are read from settings_, not from the parameter, which has been moved from by then.
// This relies on years_ and settings_ being declared before sums_ and region_weight_.
skill_by_year::skill_by_year(year_range years, skill_settings settings)
    : years_(years),
      settings_(std::move(settings)),
      sums_(settings_.regions.size() * years.size()),
      region_weight_(settings_.regions.size(), 0.0) {}

void skill_by_year::add(const std::vector<int>& in_use, const std::vector<model_summary>& models,
                        const grid_point* place) {
    const auto skill = skill_of(models);
    const double threshold = settings_.threshold;
    // Without a weighting or a place the weight is 0: the counts still grow while the weight sums
    // stay as they are.
    const bool weighted = settings_.weighting.has_value() && place != nullptr;
    const double weight = weighted ? settings_.weighting->weight(*place) : 0.0;
    for (std::size_t r = 0; r < settings_.regions.size(); ++r) {
        // A record without a place can't be tested against a box or hemisphere, so it counts only
        // in the region of all records.
        if (place != nullptr ? !settings_.regions[r].contains(*place)
                             : settings_.regions[r].what != region::kind::all)
            continue;
        // Added once per record, before any year is looked at and even if no model is ever in use,
        // so a region's shares have the same denominator in every year.
        region_weight_[r] += weight;
        for (std::size_t y = 0; y < years_.size() && y < in_use.size(); ++y) {
            if (in_use[y] < 0) continue;
            year_sums& year = sums_[at(r, y)];
            ++year.records;
            for (std::size_t s = 0; s < app::kStatistics; ++s) {
                // NaN is above no threshold.
                const model_skill& value = skill[static_cast<std::size_t>(in_use[y])][s];
                sums& sum = year.statistics[s];
                if (value.median > threshold) {
                    ++sum.median_above;
                    sum.weight_median_above += weight;
                }
                if (value.p05 > threshold) {
                    ++sum.p05_above;
                    sum.weight_p05_above += weight;
                }
                // One NaN would turn the whole sum into NaN. The weight of the records that do
                // have a median is kept apart, as the mean must be divided by that and not by the
                // region's weight.
                if (!std::isnan(value.median)) {
                    sum.weight_with_median += weight;
                    sum.weighted_medians += weight * value.median;
                }
            }
        }
    }
}

skill_cell skill_by_year::cell(std::size_t region, std::size_t year, std::size_t statistic) const {
    const year_sums& sum = sums_[at(region, year)];
    const sums& s = sum.statistics[statistic];
    skill_cell cell{sum.records,  s.median_above, s.p05_above,
                    std::nan(""), std::nan(""),   std::nan("")};
    if (!settings_.weighting) return cell;
    const double domain = region_weight_[region];
    // Two records of weights 1 and 3, with only the second above the threshold, give 3 / 4 = 0.75.
    // A region without weight keeps NaN instead of dividing by zero.
    if (domain > 0.0) {
        cell.area_share_median_above = s.weight_median_above / domain;
        cell.area_share_p05_above = s.weight_p05_above / domain;
    }
    // Medians 0.5 and 0.1 with weights 1 and 3 give (0.5 + 0.3) / 4 = 0.2.
    if (s.weight_with_median > 0.0)
        cell.area_mean_median = s.weighted_medians / s.weight_with_median;
    return cell;
}

std::string skill_by_year::csv_text() const {
    std::string text = skill_by_year_csv_header();
    const std::string threshold = shortest_text(settings_.threshold);
    const std::string weighting = settings_.weighting ? settings_.weighting->name() : "";
    for (std::size_t y = 0; y < years_.size(); ++y) {
        // Added in 64 bits, so a range near the largest 32-bit year doesn't overflow.
        const std::string year = std::to_string(years_.first + static_cast<std::int64_t>(y));
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            const std::string statistic(app::kStatisticNames[s]);
            for (std::size_t r = 0; r < settings_.regions.size(); ++r) {
                const skill_cell c = cell(r, y, s);
                // Every row has the same eleven fields: shares and means that are NaN, and the
                // weighting's name when there is none, are left empty.
                text += year + "," + statistic + "," + settings_.regions[r].name + "," +
                        std::to_string(c.records) + "," + std::to_string(c.median_above) + "," +
                        std::to_string(c.p05_above) + "," + threshold + "," + weighting + "," +
                        fraction_text(c.area_share_median_above) + "," +
                        fraction_text(c.area_share_p05_above) + "," +
                        fraction_text(c.area_mean_median) + "\n";
            }
        }
    }
    return text;
}

}  // namespace calver::study
