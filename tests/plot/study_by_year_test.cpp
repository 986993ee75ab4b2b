// The figure of a study whose nests vary from record to record, drawn year by
// year over the years of study_skill_by_year.csv: per statistic the median
// over the records with a model in use of the median of that model, with the
// band of their 5th to 95th percentile; the share with skill from the skill
// file, of the area where it has one and else of the records; the number of
// records with a model in use. The skill file in either of its layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "figure_files.hpp"
#include "plot/skill_csv.hpp"
#include "plot/study_content.hpp"
#include "plot/study_csv.hpp"
#include "study_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

constexpr int kFirst = 1648, kLast = 1752;  // the skill file's years
constexpr int kNestsFrom = 1650;            // no model in use before

// The records' models in use (record 3 takes its second model in 1701, record
// 5 keeps its second from 1700 on) and the percentile rule over them.
struct expected_point {
    double median, p05, p95;
};
expected_point vre_in(int year) {
    if (year < 1700) return {0.300, -0.200, 0.500};   // -0.2 0.1 0.3 0.4 0.5
    if (year == 1700) return {0.150, -0.200, 0.350};  // -0.2 -0.05 0.15 0.25 0.35
    if (year < 1750) return {0.150, -0.100, 0.350};   // -0.1 -0.05 0.15 0.25 0.35
    return {0.350, 0.000, 0.600};                     // 0 0.2 0.35 0.4 0.6
}
double vce_median_in(int year) {
    if (year < 1700) return 0.050;   // -0.3 -0.1 0.2 0.4 (a NaN left out)
    if (year == 1700) return 0.100;  // -0.3 0.05 0.1 0.15 0.2
    if (year < 1750) return 0.150;   // 0.05 0.1 0.15 0.2 0.3
    return 0.100;                    // -0.2 -0.1 0.1 0.15 0.3
}

int records_in(int year) {
    return year < kNestsFrom ? 0 : kStudyRecords;
}
// The counts above the threshold and the area shares the skill file gives.
int vre_above(int year) {
    return std::min(records_in(year), year % 6);
}
int vce_above(int year) {
    return std::min(records_in(year), year % 4);
}
double vre_area(int year) {
    return (year % 10) / 10.0;
}
double vce_area(int year) {
    return (year % 8) / 8.0;
}

std::string six(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

enum class layout { older, without_area, with_area };

// The skill file; the newer layout has a region north too, which the figure
// leaves out.
std::string skill_csv(layout kind) {
    std::string csv = kind == layout::older
                          ? "year,statistic,records,median_above_0,p05_above_0\n"
                          : "year,statistic,region,records,median_above,p05_above,threshold,"
                            "weighting,area_share_median_above,area_share_p05_above,"
                            "area_mean_median\n";
    for (int year = kFirst; year <= kLast; ++year) {
        const std::string n = std::to_string(records_in(year));
        for (const std::string& name : kStatisticNames) {
            const int above = name == "VCE" ? vce_above(year) : vre_above(year);
            const std::string counts = n + "," + std::to_string(above) + ",0";
            const std::string y = std::to_string(year) + "," + name + ",";
            if (kind == layout::older) {
                csv += y + counts + "\n";
                continue;
            }
            const double area = name == "VCE" ? vce_area(year) : vre_area(year);
            const std::string area_columns =
                kind == layout::with_area
                    ? "cell_area," + six(area) + ",0.000000," +
                          (records_in(year) > 0 ? std::string("0.250000") : std::string())
                    : ",,,";
            csv += y + "all," + counts + ",0," + area_columns + "\n";
            csv += y + "north,2,1,0,0," +
                   (kind == layout::with_area ? std::string("cell_area,1.000000,0.000000,0.5")
                                              : std::string(",,,")) +
                   "\n";
        }
    }
    return csv;
}

struct layout_case {
    std::string name;
    layout kind;
    std::function<double(int)> vre_share, vce_share;  // percent, NaN where not drawn
    std::string share_axis;
};

void PrintTo(const layout_case& c, std::ostream* os) {
    *os << c.name;
}

double record_share(int above, int year) {
    return records_in(year) > 0 ? 100.0 * above / records_in(year) : kNone;
}

std::vector<layout_case> layouts() {
    const auto vre_records = [](int year) { return record_share(vre_above(year), year); };
    const auto vce_records = [](int year) { return record_share(vce_above(year), year); };
    return {
        {"older_layout", layout::older, vre_records, vce_records, "Records above 0 (%)"},
        {"no_coordinates", layout::without_area, vre_records, vce_records, "Records above 0 (%)"},
        {"area_shares", layout::with_area, [](int year) { return 100.0 * vre_area(year); },
         [](int year) { return 100.0 * vce_area(year); }, "Area above 0 (%)"},
    };
}

class StudyByYear : public ::testing::TestWithParam<layout_case> {};

bool has_text(const svg_figure& svg, const std::string& text) {
    return std::any_of(svg.texts.begin(), svg.texts.end(),
                       [&](const svg_text& t) { return t.text == text; });
}

TEST_P(StudyByYear, CurvesThroughTheYearsOfTheModelsInUse) {
    const layout_case& c = GetParam();
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("pines"));
    dir.write("pines/study_summary.csv", study_csv(nests::varying));
    dir.write("pines/study_skill_by_year.csv", skill_csv(c.kind));
    const transcript run = run_command(
        {CALVER_PLOT_EXE, "--verbose", "--study", "pines", "-o", "study.svg"}, dir.path(), "");
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(run.err, "");
    const auto panels = read_report(run.out);
    ASSERT_EQ(panels.size(), 8u) << run.out;
    // Every panel spans the skill file's years, not the models' first years.
    for (const auto& [name, p] : panels) {
        EXPECT_TRUE(p.x0 < kFirst && p.x0 > kFirst - 10) << name << " " << p.x0;
        EXPECT_TRUE(p.x1 > kLast && p.x1 < kLast + 10) << name << " " << p.x1;
    }
    const svg_figure svg = read_svg(dir.read("study.svg"));

    // One curve per statistic through every year with a model in use.
    std::vector<point> vre, vre_band, vce;
    for (int year = kNestsFrom; year <= kLast; ++year) {
        vre.push_back(page_point(svg, panels.at("VRE"), year, vre_in(year).median));
        vce.push_back(page_point(svg, panels.at("VCE"), year, vce_median_in(year)));
        vre_band.push_back(page_point(svg, panels.at("VRE"), year, vre_in(year).p95));
    }
    for (int year = kLast; year >= kNestsFrom; --year)
        vre_band.push_back(page_point(svg, panels.at("VRE"), year, vre_in(year).p05));
    EXPECT_NE(find_line(svg, vre), nullptr) << "VRE, year by year";
    EXPECT_NE(find_line(svg, vce), nullptr) << "VCE, year by year";
    EXPECT_NE(find_polygon(svg, vre_band), nullptr) << "VRE's band";

    std::vector<point> vre_share, vce_share, records;
    for (int year = kFirst; year <= kLast; ++year) {
        records.push_back(page_point(svg, panels.at("COUNT"), year, records_in(year)));
        if (!std::isnan(c.vre_share(year)))
            vre_share.push_back(page_point(svg, panels.at("SHARE"), year, c.vre_share(year)));
        if (!std::isnan(c.vce_share(year)))
            vce_share.push_back(page_point(svg, panels.at("SHARE"), year, c.vce_share(year)));
    }
    EXPECT_NE(find_line(svg, vre_share), nullptr) << "the share with VRE above 0";
    EXPECT_NE(find_line(svg, vce_share), nullptr) << "the share with VCE above 0";
    EXPECT_NE(find_line(svg, records), nullptr) << "the records with a model in use";
    for (const std::string& text :
         {std::string("pines: skill of 5 records, year by year"), std::string("Year"), c.share_axis,
          std::string("records with a model in use")})
        EXPECT_TRUE(has_text(svg, text)) << text;
    EXPECT_FALSE(has_text(svg, "First year of the model"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, StudyByYear, ::testing::ValuesIn(layouts()),
                         [](const auto& param_info) { return param_info.param.name; });

// Skill through time takes the newer layout too: the region all's counts.
TEST(StudyByYear, SkillThroughTimeReadsTheNewerLayout) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("pines"));
    dir.write("pines/study_skill_by_year.csv", skill_csv(layout::with_area));
    const transcript run = run_command(
        {CALVER_PLOT_EXE, "--verbose", "--study", "pines", "--through-time", "-o", "tt.svg"},
        dir.path(), "");
    ASSERT_EQ(run.status, 0) << describe(run);
    const auto panels = read_report(run.out);
    const svg_figure svg = read_svg(dir.read("tt.svg"));
    std::vector<point> vre;
    for (int year = kNestsFrom; year <= kLast; ++year)
        vre.push_back(page_point(svg, panels.at("VRE"), year, record_share(vre_above(year), year)));
    EXPECT_NE(find_line(svg, vre), nullptr) << "the records with a VRE median above 0";
    EXPECT_TRUE(has_text(svg, "median above 0"));
}

// A threshold other than 0 is named wherever skill is counted.
TEST(StudyByYear, NamesTheThresholdOfTheSkillFile) {
    std::string csv = skill_csv(layout::with_area);
    for (std::size_t at = csv.find(",0,cell_area,"); at != std::string::npos;
         at = csv.find(",0,cell_area,", at))
        csv.replace(at, 13, ",0.2,cell_area,");
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("pines"));
    dir.write("pines/study_summary.csv", study_csv(nests::varying));
    dir.write("pines/study_skill_by_year.csv", csv);
    for (const auto& [args, texts] :
         std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{}, {"median VRE above 0.2", "median VCE above 0.2", "Area above 0.2 (%)"}},
             {{"--through-time"}, {"median above 0.2"}}}) {
        std::vector<std::string> argv = {CALVER_PLOT_EXE, "--study", "pines", "-o", "fig.svg"};
        argv.insert(argv.end(), args.begin(), args.end());
        const transcript run = run_command(argv, dir.path(), "");
        ASSERT_EQ(run.status, 0) << describe(run);
        const svg_figure svg = read_svg(dir.read("fig.svg"));
        for (const std::string& text : texts)
            EXPECT_TRUE(has_text(svg, text)) << text;
    }
}

TEST(StudyByYear, NeedsTheSkillFile) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("pines"));
    dir.write("pines/study_summary.csv", study_csv(nests::varying));
    const transcript run =
        run_command({CALVER_PLOT_EXE, "--study", "pines", "-o", "study.svg"}, dir.path(), "");
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_NE(run.err.find("pines/study_skill_by_year.csv: cannot open"), std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("study.svg")));
}

// The figure's numbers: a row per point drawn, none for a year without a
// model in use.
TEST(StudyByYear, ValuesHaveARowPerPointDrawn) {
    std::istringstream summary(study_csv(nests::varying)), skill(skill_csv(layout::with_area));
    const plot::study_content content = plot::study_year_by_year(
        plot::read_study_csv(summary, "summary"), plot::read_skill_csv(skill, "skill"));
    const plot::values_table table = plot::values_of(content);
    EXPECT_EQ(table.columns, (std::vector<std::string>{"panel", "series", "year", "value"}));
    const int years = kLast - kFirst + 1, in_use = kLast - kNestsFrom + 1;
    // Six statistics of three series, two shares and the records.
    EXPECT_EQ(table.rows.size(), static_cast<std::size_t>(6 * 3 * in_use + 2 * years + years));
    auto has_row = [&](std::vector<std::string> row) {
        return std::find(table.rows.begin(), table.rows.end(), row) != table.rows.end();
    };
    EXPECT_TRUE(has_row({"VRE", "median", "1700", "0.15"}));
    EXPECT_TRUE(has_row({"VRE", "p05", "1700", "-0.2"}));
    EXPECT_TRUE(has_row({"VCE", "median", "1720", "0.15"}));
    EXPECT_TRUE(has_row({"SHARE", "VRE", "1653", "30.0000"}));
    EXPECT_TRUE(has_row({"COUNT", "records", "1649", "0"}));
    EXPECT_FALSE(has_row({"VRE", "median", "1649", ""}));
    EXPECT_EQ(table.rows.front(), (std::vector<std::string>{"CRSQ", "median", "1650", "0.24"}));
}

// By first year, the rows carry the first year of the models.
TEST(StudyByFirstYear, ValuesHaveARowPerPointDrawn) {
    std::istringstream summary(study_csv(nests::shared));
    const plot::values_table table =
        plot::values_of(plot::study_by_first_year(plot::read_study_csv(summary, "summary")));
    EXPECT_EQ(table.columns, (std::vector<std::string>{"panel", "series", "first_year", "value"}));
    // Six statistics of three series at three first years (record 5's NaN
    // medians are left out of each), two shares and the records.
    EXPECT_EQ(table.rows.size(), 6u * 3u * 3u + 2u * 3u + 3u);
    for (const std::vector<std::string>& row :
         std::vector<std::vector<std::string>>{{"VRE", "median", "1700", "0.15"},
                                               {"VCE", "p95", "1750", "0.3"},
                                               {"SHARE", "VRE", "1700", "60.0000"},
                                               {"SHARE", "VCE", "1650", "40.0000"},
                                               {"COUNT", "records", "1750", "5"}})
        EXPECT_NE(std::find(table.rows.begin(), table.rows.end(), row), table.rows.end())
            << row[0] << " " << row[1] << " " << row[2];
}

}  // namespace
}  // namespace calver::testing
