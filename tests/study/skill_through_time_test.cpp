// The model in use through time and the counts of skill per year.

#include "study/outputs/skill_through_time.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/folder/folder_layout.hpp"

namespace calver::study {
namespace {

using years = std::vector<std::optional<std::int32_t>>;

struct in_use_case {
    const char* name;
    years first_years;
    std::int32_t year;
    int want;  // position from 0, -1 for none
};

std::vector<in_use_case> in_use_cases() {
    // Models as nested reconstructions list them: the latest first year last.
    const years nested = {1500, 1600, 1700};
    // And in another order, with a year that could not be read.
    const years shuffled = {1700, std::nullopt, 1500, 1600};
    return {
        {"before_the_earliest_model", nested, 1499, -1},
        {"exactly_at_the_earliest", nested, 1500, 0},
        {"between_two_first_years", nested, 1650, 1},
        {"exactly_at_a_later_first_year", nested, 1600, 1},
        {"the_year_before_a_first_year", nested, 1699, 1},
        {"after_the_last_model", nested, 2000, 2},
        {"any_order_between", shuffled, 1650, 3},
        {"any_order_after", shuffled, 1800, 0},
        {"any_order_before", shuffled, 1400, -1},
        {"unread_year_never_in_use", {std::nullopt}, 1500, -1},
        {"two_models_of_one_year_take_the_later", {1600, 1600}, 1600, 1},
        {"negative_years_and_year_0", {-500, 0}, -1, 0},
        {"year_0", {-500, 0}, 0, 1},
        {"no_models", {}, 1500, -1},
    };
}

class ModelInUse : public ::testing::TestWithParam<in_use_case> {};

TEST_P(ModelInUse, IsTheLatestThatHasBegun) {
    const in_use_case& c = GetParam();
    // The rule itself, the year alone, and the year as one of a range give
    // the same model.
    EXPECT_EQ(model_in_use(c.first_years, c.year), c.want);
    EXPECT_EQ(models_in_use(c.first_years, {c.year, c.year}), std::vector<int>{c.want});
    const std::vector<int> range = models_in_use(c.first_years, {c.year - 3, c.year + 3});
    ASSERT_EQ(range.size(), 7u);
    EXPECT_EQ(range[3], c.want);
    // Every year of the range as the rule gives it, changes within it too.
    for (std::int32_t y = 0; y < 7; ++y)
        EXPECT_EQ(range[static_cast<std::size_t>(y)], model_in_use(c.first_years, c.year - 3 + y))
            << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelInUse, ::testing::ValuesIn(in_use_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(YearRange, ParsesFirstAndLast) {
    const year_range r = parse_year_range("-200:1990");
    EXPECT_EQ(r.first, -200);
    EXPECT_EQ(r.last, 1990);
    EXPECT_EQ(parse_year_range("1700:1700").last, 1700);
    for (const char* bad : {"", "1700", "1700-1800", "1800:1700", "a:b", "1700:", ":1800",
                            "0:20000", "1700:1800:1900", " 1700:1800"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_year_range(bad), study_failure);
    }
    EXPECT_EQ(parse_year_range("0:19999").last, 19999);
}

model_summary model(float median, float p05) {
    model_summary m;
    for (std::size_t s = 0; s < app::kStatistics; ++s) {
        m.value[3 * s] = median;
        m.value[3 * s + 1] = p05;
        m.value[3 * s + 2] = 1.0f;
        // The summary prints three decimals; skill is told from them.
        char text[32];
        for (std::size_t k = 0; k < 3; ++k) {
            std::snprintf(text, sizeof text, "%.3f", static_cast<double>(m.value[3 * s + k]));
            m.text[3 * s + k] = text;
        }
    }
    return m;
}

TEST(SkillByYear, CountsRecordsInUseAndTheirSkill) {
    skill_by_year skill({1599, 1601}, {});
    // A record with a model from 1600 (median above 0, 5th percentile not)
    // and one from 1601 (both above 0); a record whose only model begins in
    // 1601 and has no skill; a record whose 5th percentile is exactly 0.
    const years two = {1600, 1601};
    skill.add(models_in_use(two, {1599, 1601}), {model(0.2f, -0.1f), model(0.3f, 0.05f)}, nullptr);
    skill.add(models_in_use({1601}, {1599, 1601}), {model(-0.2f, -0.5f)}, nullptr);
    skill.add(models_in_use({1500}, {1599, 1601}), {model(0.001f, 0.0f)}, nullptr);
    std::string want =
        "year,statistic,region,records,median_above,p05_above,threshold,weighting,"
        "area_share_median_above,area_share_p05_above,area_mean_median\n";
    for (const char* s : {"CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"})
        want += std::string("1599,") + s + ",all,1,1,0,0,,,,\n";
    for (const char* s : {"CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"})
        want += std::string("1600,") + s + ",all,2,2,0,0,,,,\n";
    for (const char* s : {"CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"})
        want += std::string("1601,") + s + ",all,3,2,1,0,,,,\n";
    EXPECT_EQ(skill.csv_text(), want);
}

// Four places weighted by cos(latitude) (60 degrees: one half; 0: one), one
// model each from 1600, none in use before.
struct place_case {
    grid_point place;
    float median, p05;
};
const std::vector<place_case> kPlaces = {
    {{10, 60}, 0.3f, 0.1f},      // weight 0.5
    {{-170, 0}, 0.2f, -0.1f},    // weight 1
    {{175, -60}, -0.1f, -0.4f},  // weight 0.5
    {{350, -60}, 0.25f, 0.2f},   // weight 0.5, given east of 180
};

struct skill_case {
    const char* name;
    double threshold;
    std::vector<region> boxes;
    // The rows of VCE in 1600 after the header, region by region.
    std::vector<std::string> rows;
};

void PrintTo(const skill_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<skill_case> skill_cases() {
    const region dateline{region::kind::box, "dateline", 170, -160, -90, 90};
    const region greenwich{region::kind::box, "greenwich", -20, 20, -90, 90};
    const region empty{region::kind::box, "empty", 0, 10, 80, 90};
    return {
        // all: 0.5+1+0.5 of 2.5 above 0 by the median; mean (0.15-0.05+0.125+0.2)/2.5.
        {"threshold_0",
         0,
         {},
         {"all,4,3,2,0,cos_lat,0.800000,0.400000,0.170000",
          "north,2,2,1,0,cos_lat,1.000000,0.333333,0.233333",
          "south,2,1,1,0,cos_lat,0.500000,0.500000,0.075000"}},
        // 0.2 is not above 0.2: the value as printed decides.
        {"threshold_0.2_strictly_above",
         0.2,
         {},
         {"all,4,2,0,0.2,cos_lat,0.400000,0.000000,0.170000",
          "north,2,1,0,0.2,cos_lat,0.333333,0.000000,0.233333",
          "south,2,1,0,0.2,cos_lat,0.500000,0.000000,0.075000"}},
        {"negative_threshold",
         -0.15,
         {},
         {"all,4,4,3,-0.15,cos_lat,1.000000,0.800000,0.170000",
          "north,2,2,2,-0.15,cos_lat,1.000000,1.000000,0.233333",
          "south,2,2,1,-0.15,cos_lat,1.000000,0.500000,0.075000"}},
        // Across the antimeridian: -170 and 175; across 0: 10 and 350.
        {"boxes_across_180_and_0",
         0,
         {dateline, greenwich, empty},
         {"all,4,3,2,0,cos_lat,0.800000,0.400000,0.170000",
          "north,2,2,1,0,cos_lat,1.000000,0.333333,0.233333",
          "south,2,1,1,0,cos_lat,0.500000,0.500000,0.075000",
          "dateline,2,1,0,0,cos_lat,0.666667,0.000000,0.100000",
          "greenwich,2,2,2,0,cos_lat,1.000000,1.000000,0.275000", "empty,0,0,0,0,cos_lat,,,"}},
    };
}

class SkillByRegion : public ::testing::TestWithParam<skill_case> {};

TEST_P(SkillByRegion, SharesOfAreaAndMeansAsDocumented) {
    const skill_case& c = GetParam();
    std::vector<grid_point> places;
    for (const place_case& p : kPlaces)
        places.push_back(p.place);
    skill_settings settings;
    settings.threshold = c.threshold;
    settings.regions = study_regions(c.boxes, true, false);
    settings.weighting = area_weighting::of(places);
    ASSERT_EQ(settings.weighting->how(), area_weighting::method::cos_lat);
    skill_by_year skill({1599, 1600}, settings);
    for (const place_case& p : kPlaces)
        skill.add(models_in_use({1600}, {1599, 1600}), {model(p.median, p.p05)}, &p.place);
    const std::string text = skill.csv_text();
    std::vector<std::string> rows;
    std::size_t at = 0;
    while ((at = text.find("\n1600,VCE,", at)) != std::string::npos) {
        at += 10;
        rows.push_back(text.substr(at, text.find('\n', at) - at));
    }
    EXPECT_EQ(rows, c.rows);
    // Before any model: no records, nothing above, shares 0, no mean.
    EXPECT_NE(text.find("\n1599,VCE,all,0,0,0," + shortest_text(c.threshold) +
                        ",cos_lat,0.000000,0.000000,\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkillByRegion, ::testing::ValuesIn(skill_cases()),
                         [](const auto& param_info) {
                             std::string name = param_info.param.name;
                             for (char& ch : name)
                                 if (ch == '.' || ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace calver::study
