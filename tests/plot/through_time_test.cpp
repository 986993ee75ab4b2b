// Skill through time from a study_skill_by_year.csv written here: for VRE and
// VCE the share of the records with a model in use whose median and whose
// 5th percentile are above 0, and how many records have one, year by year;
// and the inputs it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "figure_files.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// Index i in each table below stands for the year kFirstYear + i, so the six entries run from 1700
// to 1705; the CSV writer and the drawing test both rely on this. When kYears grows, extend all
// five tables: a shorter list of values still compiles and leaves zeros at its end.
constexpr int kFirstYear = 1700;
constexpr int kYears = 6;
// Records with a model in use: none before the earliest model, then more as
// the years come within reach of more records' nests.
constexpr std::array<int, kYears> kRecords = {0, 2, 4, 4, 5, 5};
// Per year: VRE median above 0, VRE 5th percentile above 0, VCE the same.
constexpr std::array<int, kYears> kVreMedian = {0, 1, 3, 4, 5, 5};
// Keep each entry no larger than the median's count, and that no larger than the records: in 1702
// it is 1, 3 and 4. The program refuses a count above the number of records.
constexpr std::array<int, kYears> kVreP05 = {0, 0, 1, 2, 3, 4};
// These differ from the VRE counts, so a panel drawn from the wrong statistic's rows misses its
// expected points: in 1702 the median's share is 2 of 4 here and 3 of 4 for VRE.
constexpr std::array<int, kYears> kVceMedian = {0, 1, 2, 2, 4, 5};
constexpr std::array<int, kYears> kVceP05 = {0, 0, 0, 1, 1, 2};

// Writes a row for every statistic in every year, since a year that lacks one is refused.
// Statistics other than VRE and VCE keep counts of 0. The VRE row for 1702 reads 1702,VRE,4,3,1.
std::string skill_csv() {
    std::string csv = "year,statistic,records,median_above_0,p05_above_0\n";
    for (int y = 0; y < kYears; ++y) {
        const auto i = static_cast<std::size_t>(y);
        for (const std::string& name : kStatisticNames) {
            int median = 0, p05 = 0;
            // The comma operator puts both assignments under the one condition.
            if (name == "VRE") median = kVreMedian[i], p05 = kVreP05[i];
            if (name == "VCE") median = kVceMedian[i], p05 = kVceP05[i];
            // All rows of a year carry the same number of records; rows that disagree are refused.
            csv += std::to_string(kFirstYear + y) + "," + name + "," + std::to_string(kRecords[i]) +
                   "," + std::to_string(median) + "," + std::to_string(p05) + "\n";
        }
    }
    return csv;
}

class ThroughTime : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_.file("pines"));
        dir_.write("pines/study_skill_by_year.csv", skill_csv());
    }
    scratch_dir dir_;
};

// The verbose report gives each panel's window and frame. With them page_point turns a year and a
// value into a place on the page, and find_line looks for a drawn line through those places.
TEST_F(ThroughTime, DrawsTheSharesWithSkillAndTheRecordsYearByYear) {
    const transcript run = run_command(
        {CALVER_PLOT_EXE, "--verbose", "--study", "pines", "--through-time", "-o", "tt.svg"},
        dir_.path(), "");
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(run.err, "");
    const auto panels = read_report(run.out);
    // Two statistics, each with a panel of shares and a panel of counts; the latter is reported
    // under the statistic's name with _COUNT added.
    ASSERT_EQ(panels.size(), 4u) << run.out;
    const svg_figure svg = read_svg(dir_.read("tt.svg"));

    struct statistic_case {
        const char* name;
        const std::array<int, kYears>& median;
        const std::array<int, kYears>& p05;
    };
    for (const statistic_case& c :
         {statistic_case{"VRE", kVreMedian, kVreP05}, statistic_case{"VCE", kVceMedian, kVceP05}}) {
        SCOPED_TRACE(c.name);
        const panel_report& shares = panels.at(c.name);
        const panel_report& count = panels.at(std::string(c.name) + "_COUNT");
        // Strict comparisons: the first and last year must lie inside the window, not on its edge.
        EXPECT_LT(shares.x0, kFirstYear);
        EXPECT_GT(shares.x1, kFirstYear + kYears - 1);
        EXPECT_TRUE(shares.y0 <= 0.0 && shares.y1 >= 100.0);
        // Both panels start at the same lower left corner, as the counts are drawn over the shares
        // and read on the right axis.
        EXPECT_EQ(count.vx0, shares.vx0);
        EXPECT_EQ(count.vy0, shares.vy0);
        // Years without a record have no share: the lines start a year later.
        std::vector<point> median, p05, records;
        for (int y = 0; y < kYears; ++y) {
            const auto i = static_cast<std::size_t>(y);
            const int year = kFirstYear + y;
            // This comes before the skip below, so the line of records has six points and begins
            // at 0 in 1700, while the lines of shares have five. The skip also keeps the divisions
            // from dividing by 0.
            records.push_back(page_point(svg, count, year, kRecords[i]));
            if (kRecords[i] == 0) continue;
            // Shares are in percent. For VRE in 1702 the median gives 100 * 3 / 4 = 75 and the 5th
            // percentile 100 * 1 / 4 = 25. Starting from 100.0 keeps the division from being one
            // of integers.
            median.push_back(page_point(svg, shares, year, 100.0 * c.median[i] / kRecords[i]));
            p05.push_back(page_point(svg, shares, year, 100.0 * c.p05[i] / kRecords[i]));
        }
        const svg_polyline* median_line = find_line(svg, median);
        const svg_polyline* p05_line = find_line(svg, p05);
        ASSERT_NE(median_line, nullptr) << "the share with the median above 0";
        ASSERT_NE(p05_line, nullptr) << "the share with the 5th percentile above 0";
        // Both lines share a panel, so their colours have to tell them apart.
        EXPECT_NE(median_line->stroke, p05_line->stroke);
        EXPECT_NE(find_line(svg, records), nullptr) << "the records with a model in use";
    }
    for (const char* text :
         {"pines: skill through time", "median above 0",
          "5th percentile above 0 (skill in 95 % of the replicates)",
          "records with a model in use (right axis)", "verification reduction of error (VRE)",
          "verification coefficient of efficiency (VCE)"})
        EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(), [&](const svg_text& t) {
            return t.text == text;
        })) << text;
}

// One command line that must fail; says is a part of the message expected on standard error.
struct refusal {
    std::string name;
    std::vector<std::string> args;
    std::string csv;  // written as pines/study_skill_by_year.csv unless empty
    std::string says;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// refusal. Failures then show the case's name.
void PrintTo(const refusal& c, std::ostream* os) {
    *os << c.name;
}

std::vector<refusal> refusals() {
    const std::string head = "year,statistic,records,median_above_0,p05_above_0\n";
    const std::vector<std::string> study = {"--study", "pines", "--through-time", "-o", "tt.svg"};
    return {
        {"without_study", {"--through-time", "-o", "tt.svg", "x.txt"}, "", "give --study DIR"},
        {"no_csv", study, "", "pines/study_skill_by_year.csv: cannot open"},
        {"count_above_records", study, head + "1700,VRE,2,3,0\n",
         "pines/study_skill_by_year.csv:2: more records above 0 than records"},
        {"records_disagree", study, head + "1700,VRE,2,1,0\n1700,VCE,3,1,0\n",
         "pines/study_skill_by_year.csv:3: the year 1700 has 3 records here, 2 on line 2"},
        {"statistic_missing", study, head + "1700,VRE,2,1,0\n",
         "pines/study_skill_by_year.csv:2: the year 1700 has no CRSQ row"},
        {"unknown_statistic", study, head + "1700,XYZ,2,1,0\n",
         "pines/study_skill_by_year.csv:2: statistic is not one of"},
        {"no_rows", study, head, "pines/study_skill_by_year.csv:2: no row after the header"},
    };
}

class ThroughTimeRefused : public ::testing::TestWithParam<refusal> {};

TEST_P(ThroughTimeRefused, Status2AMessageAndNoFigure) {
    const refusal& c = GetParam();
    // Each case has a folder of its own, so no file from another case can hide a missing input or
    // pass for a figure.
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("pines"));
    // An empty csv means no file at all, which no_csv needs; a file with only its header is the
    // separate case no_rows.
    if (!c.csv.empty()) dir.write("pines/study_skill_by_year.csv", c.csv);
    std::vector<std::string> argv = {CALVER_PLOT_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const transcript run = run_command(argv, dir.path(), "");
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("tt.svg")));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, ThroughTimeRefused, ::testing::ValuesIn(refusals()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace calver::testing
