// The default titles of the figures, for a study folder named `study` as the
// examples name it; and the spellings of --quantile a map takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "figure_files.hpp"
#include "plot/quantile_text.hpp"
#include "study_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// Covers 1650 to 1760, 111 years, with every statistic in each, as the reader wants. The counts
// are the same throughout and keep the order it demands: 1 and 3 are both within the 5 records,
// which is also the number study_csv writes.
std::string older_skill_csv() {
    std::string csv = "year,statistic,records,median_above_0,p05_above_0\n";
    for (int year = 1650; year <= 1760; ++year)
        for (const std::string& name : kStatisticNames)
            csv += std::to_string(year) + "," + name + ",5,3,1\n";
    return csv;
}

// kind chooses the nests of the summary file, args are added to the common command line, and title
// must equal a whole text of the SVG.
struct title_case {
    std::string name;
    nests kind;
    std::vector<std::string> args;
    std::string title;
};

void PrintTo(const title_case& c, std::ostream* os) {
    *os << c.name;
}

class DefaultTitle : public ::testing::TestWithParam<title_case> {};

// Both input files are written in every case, so one body serves the figures with and without
// --through-time.
TEST_P(DefaultTitle, NamesTheFolderOnceAndSaysWhatIsDrawn) {
    const title_case& c = GetParam();
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("study"));
    dir.write("study/study_summary.csv", study_csv(c.kind));
    dir.write("study/study_skill_by_year.csv", older_skill_csv());
    // The slash at the end is deliberate: the last component of such a path is empty, yet the
    // title must still name the folder study.
    std::vector<std::string> argv = {CALVER_PLOT_EXE, "--study", "study/", "-o", "fig.svg"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const transcript run = run_command(argv, dir.path(), "");
    ASSERT_EQ(run.status, 0) << describe(run);
    const svg_figure svg = read_svg(dir.read("fig.svg"));
    EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(), [&](const svg_text& t) {
        return t.text == c.title;
    })) << c.title;
    // Leaving off the first letter catches both "Study study" and "study study", a title that puts
    // the word before a folder already called that.
    for (const svg_text& t : svg.texts)
        EXPECT_EQ(t.text.find("tudy study"), std::string::npos) << t.text;
}

// The first two cases run the same command, and only the nests differ. A second model that begins
// in 1701 and a missing third one are enough to turn the title to year by year.
INSTANTIATE_TEST_SUITE_P(
    Figures, DefaultTitle,
    ::testing::Values(
        title_case{"by_first_year", nests::shared, {}, "study: skill of 5 records"},
        title_case{"year_by_year", nests::varying, {}, "study: skill of 5 records, year by year"},
        title_case{
            "through_time", nests::varying, {"--through-time"}, "study: skill through time"}),
    [](const auto& param_info) { return param_info.param.name; });

// quantile_named answers with a position, 0 for 0.05, 1 for 0.5 and 2 for 0.95, or with nothing
// for any other text.
TEST(Quantile, AnyDecimalSpellingOfTheThreeItDraws) {
    struct spelling {
        const char* text;
        std::optional<int> quantile;
    };
    // The refused spellings include some that a general number parser would take: 5e-1 equals 0.5,
    // and strtod skips the space before " 0.5". Others sit close to a good one, as 0.005 and 1.05
    // do to 0.05, so matching the digits alone would not do.
    for (const spelling& c : std::vector<spelling>{{"0.05", 0},
                                                   {"0.050", 0},
                                                   {".05", 0},
                                                   {"00.0500", 0},
                                                   {"0.5", 1},
                                                   {"0.50", 1},
                                                   {".5", 1},
                                                   {"0.500000", 1},
                                                   {"0.95", 2},
                                                   {".95", 2},
                                                   {"0.950", 2},
                                                   {"0.25", std::nullopt},
                                                   {"5", std::nullopt},
                                                   {"0.005", std::nullopt},
                                                   {"1.05", std::nullopt},
                                                   {"0.5.0", std::nullopt},
                                                   {"-0.5", std::nullopt},
                                                   {"5e-1", std::nullopt},
                                                   {" 0.5", std::nullopt},
                                                   {".", std::nullopt},
                                                   {"", std::nullopt},
                                                   {"0,5", std::nullopt}}) {
        // The quotes make the empty text and the leading space visible in a failure.
        EXPECT_EQ(plot::quantile_named(c.text), c.quantile) << '"' << c.text << '"';
    }
}

// A map takes the spelling and draws the quantile; another number is refused
// before any file is read.
TEST(Quantile, AMapTakesTheSpellingAndRefusesOtherNumbers) {
    scratch_dir dir;
    std::filesystem::create_directory(dir.file("study"));
    // A map needs lon and lat, which study_csv does not write, so the file is made here. The
    // record number serves as the longitude too, which keeps the two records apart: record 2 lies
    // at 2, 50.
    std::string csv = "record,lon,lat,model,first_year,statistic,median,p05,p95\n";
    for (int record = 1; record <= 2; ++record)
        for (const std::string& name : kStatisticNames)
            csv += std::to_string(record) + "," + std::to_string(record) + ",50,1,1700," + name +
                   ",0.200,0.100,0.300\n";
    dir.write("study/study_summary.csv", csv);
    const transcript taken = run_command({CALVER_PLOT_EXE, "--study", "study", "--map", "VCE",
                                          "--quantile", "0.050", "-o", "map.svg"},
                                         dir.path(), "");
    ASSERT_EQ(taken.status, 0) << describe(taken);
    const svg_figure svg = read_svg(dir.read("map.svg"));
    EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(), [](const svg_text& t) {
        // Asked for as 0.050, the quantile is still named in words, so the caption does not depend
        // on the spelling.
        return t.text.find("VCE), 5th percentile") != std::string::npos;
    }));
    // The folder and file that served the first run are still in place, so only the quantile can
    // be the cause of the refusal. The figure has another name because map.svg already exists.
    const transcript refused = run_command({CALVER_PLOT_EXE, "--study", "study", "--map", "VCE",
                                            "--quantile", "0.25", "-o", "other.svg"},
                                           dir.path(), "");
    EXPECT_EQ(refused.status, 2) << describe(refused);
    // The whole of standard error is compared, so a change to this message has to be made here as
    // well.
    EXPECT_EQ(refused.err,
              "calver_plot: --quantile wants 0.05, 0.5 or 0.95 (as 0.050 or .5 too), not 0.25 "
              "(see --help)\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.svg")));
}

}  // namespace
}  // namespace calver::testing
