// --values FILE.csv: the numbers a figure draws, one row per point, written
// beside a record's figure, skill through time and a study's figure, only
// when the figure is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// Two models; per statistic k the median is 100 k + model thousandths, the
// 5th percentile 50 below and the 95th 50 above; model 2's VRE median did not
// fit its columns.
std::string summary_text() {
    // Columns have fixed widths: 6 for the year, then three of 8 for each statistic. The header
    // and the rows must keep to the same widths.
    std::string text = right("MOD", 6);
    for (const std::string& name : kStatisticNames)
        text += right(name + "MD", 8) + right(name + "05", 8) + right(name + "95", 8);
    text += "\n";
    for (int m = 1; m <= 2; ++m) {
        // The models begin in 1700 and 1750.
        std::string line = integer_field(1650 + 50 * m, 6);
        for (long k = 0; k < static_cast<long>(kStatistics); ++k) {
            const long median = 100 * k + m;
            // k = 4 is VRE. Eight asterisks fill the median's column exactly, so the fields after
            // it stay in place: model 2 has no readable median there, but still 352 and 452
            // thousandths as its percentiles. At k = 0 the 5th percentile is negative, 1 - 50 =
            // -49 for model 1.
            line += (m == 2 && k == 4 ? std::string(8, '*') : f83(median)) + f83(median - 50) +
                    f83(median + 50);
        }
        text += line + "\n";
    }
    return text;
}

// Works out the expected rows from the same formula as summary_text, so the two must change
// together. The median lost to asterisks becomes an empty field, while its row and both
// percentiles stay.
std::string want_summary_values() {
    std::string want = "model,first_year,statistic,median,p05,p95\n";
    for (int m = 1; m <= 2; ++m) {
        for (long k = 0; k < static_cast<long>(kStatistics); ++k) {
            const long median = 100 * k + m;
            want += std::to_string(m) + "," + std::to_string(1650 + 50 * m) + "," +
                    kStatisticNames[static_cast<std::size_t>(k)] + "," +
                    (m == 2 && k == 4 ? "" : decimal(median)) + "," + decimal(median - 50) + "," +
                    decimal(median + 50) + "\n";
        }
    }
    return want;
}

class FigureValues : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.file("record_3"));
        dir_.write("record_3/Vorlik_CalVer_Stats_Summary.txt", summary_text());
        std::filesystem::create_directories(dir_.file("pines"));
        // 1700 has no records, to show what is written for a year without a share. All six
        // statistics are listed in both years, because a year lacking one is refused.
        dir_.write("pines/study_skill_by_year.csv",
                   "year,statistic,records,median_above_0,p05_above_0\n"
                   "1700,CRSQ,0,0,0\n1700,CVRE,0,0,0\n1700,VRSQ,0,0,0\n1700,VRRQ,0,0,0\n"
                   "1700,VRE,0,0,0\n1700,VCE,0,0,0\n"
                   "1701,CRSQ,3,0,0\n1701,CVRE,3,0,0\n1701,VRSQ,3,0,0\n1701,VRRQ,3,0,0\n"
                   "1701,VRE,3,2,1\n1701,VCE,3,1,0\n");
    }
    // Takes the arguments by value, so putting the program in front leaves the caller's list as it
    // was.
    transcript plot(std::vector<std::string> argv) {
        argv.insert(argv.begin(), CALVER_PLOT_EXE);
        return run_command(argv, dir_.path(), "");
    }
    scratch_dir dir_;
};

TEST_F(FigureValues, ARecordsFigureAPointPerModelAndStatistic) {
    const transcript run =
        plot({"record_3/Vorlik_CalVer_Stats_Summary.txt", "-o", "r.svg", "--values", "r.csv"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(dir_.read("r.csv"), want_summary_values());
}

// Only the two statistics drawn get rows. Shares are fractions here, not percent: VRE in 1701
// gives 2 / 3 = 0.666667. In 1700 they are left empty, since 0 would claim that records were there
// and none had skill.
TEST_F(FigureValues, SkillThroughTimeTheSharesYearByYear) {
    const transcript run =
        plot({"--study", "pines", "--through-time", "-o", "t.svg", "--values", "t.csv"});
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(dir_.read("t.csv"),
              "year,statistic,records,median_share,p05_share\n"
              "1700,VRE,0,,\n1700,VCE,0,,\n"
              "1701,VRE,3,0.666667,0.333333\n1701,VCE,3,0.333333,0.000000\n");
}

TEST_F(FigureValues, AStudysFigureARowPerFirstYearAndStatistic) {
    // The two records' medians, 0.1 and 0.3, alone make the expected spread: median 0.2, ends 0.1
    // and 0.3. The p05 and p95 given here do not appear in the output, so mixing them in would
    // show.
    dir_.write("pines/study_summary.csv",
               "record,model,first_year,statistic,median,p05,p95\n"
               "1,1,1700,VRE,0.100,0.000,0.200\n2,1,1700,VRE,0.300,0.100,0.400\n");
    const transcript run = plot({"--study", "pines", "-o", "s.png", "--values", "s.csv"});
    ASSERT_EQ(run.status, 0) << describe(run);
    // The median and spread over the two records' medians, the share of them
    // above 0 in percent as drawn, and how many records there are.
    EXPECT_EQ(dir_.read("s.csv"),
              "panel,series,first_year,value\n"
              "VRE,median,1700,0.2\nVRE,p05,1700,0.1\nVRE,p95,1700,0.3\n"
              "SHARE,VRE,1700,100.0000\nCOUNT,records,1700,2\n");
}

struct refused_values {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

// The cases run one after another in the same folder, and each checks for every output name, so
// nothing may be left by any of them.
TEST_F(FigureValues, ARefusalLeavesNeitherFigureNorValues) {
    const std::string summary = "record_3/Vorlik_CalVer_Stats_Summary.txt";
    // The third case spells one path in two ways, so comparing the texts would not find the clash.
    // In the last the values could be written but the figure could not, and f.csv must still be
    // absent.
    const refused_values cases[] = {
        {"bad_width", {summary, "--width", "12", "-o", "f.png", "--values", "f.csv"}, "--width"},
        {"no_such_input", {"nothing.txt", "-o", "f.png", "--values", "f.csv"}, "nothing.txt"},
        {"values_is_the_figure",
         {summary, "-o", "f.csv.png", "--values", "./f.csv.png"},
         "--values and -o name the same file"},
        {"figure_folder_missing", {summary, "-o", "none/f.png", "--values", "f.csv"}, "none/f.png"},
    };
    for (const refused_values& c : cases) {
        SCOPED_TRACE(c.name);
        const transcript run = plot(c.args);
        EXPECT_EQ(run.status, 2) << describe(run);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        for (const char* file : {"f.png", "f.csv", "f.csv.png", "none/f.png"})
            EXPECT_FALSE(std::filesystem::exists(dir_.file(file))) << file;
        // Looks for files with .tmp. in their names, directly in the folder and not below it, so
        // that a refusal leaves no half-finished output either.
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
                << entry.path();
    }
}

}  // namespace
}  // namespace calver::testing
