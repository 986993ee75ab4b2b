// The model in use through time and the counts of skill per year.

#include "study/skill_through_time.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/folder_layout.hpp"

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

TEST(SkillByYear, CountsRecordsInUseAndTheirSkill) {
    skill_by_year skill({1599, 1601});
    auto model = [](float median, float p05) {
        model_summary m;
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            m.value[3 * s] = median;
            m.value[3 * s + 1] = p05;
            m.value[3 * s + 2] = 1.0f;
        }
        return m;
    };
    // A record with a model from 1600 (median above 0, 5th percentile not)
    // and one from 1601 (both above 0); a record whose only model begins in
    // 1601 and has no skill; a record whose 5th percentile is exactly 0.
    const years two = {1600, 1601};
    skill.add(models_in_use(two, {1599, 1601}), {model(0.2f, -0.1f), model(0.3f, 0.05f)});
    skill.add(models_in_use({1601}, {1599, 1601}), {model(-0.2f, -0.5f)});
    skill.add(models_in_use({1500}, {1599, 1601}), {model(0.001f, 0.0f)});
    std::string want = "year,statistic,records,median_above_0,p05_above_0\n";
    for (const char* s : {"CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"})
        want += std::string("1599,") + s + ",1,1,0\n";
    for (const char* s : {"CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"})
        want += std::string("1600,") + s + ",2,2,0\n";
    for (const char* s : {"CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"})
        want += std::string("1601,") + s + ",3,2,1\n";
    EXPECT_EQ(skill.csv_text(), want);
}

}  // namespace
}  // namespace calver::study
