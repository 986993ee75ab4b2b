// Inputs and arguments calver_plot refuses: exit status 2, a message that
// names the file and the line where there is one, and no figure, not even a
// temporary one.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/expected_text.hpp"
#include "support/help_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

std::string header() {
    std::string text = right("MOD", 6);
    // Each statistic takes three fields of 8 columns, in the order median, 5 and 95, which the
    // value fields of a model line follow. The first 6 columns belong to the year.
    for (const std::string& name : kStatisticNames)
        text += right(name + "MD", 8) + right(name + "05", 8) + right(name + "95", 8);
    return text + "\n";
}

// A model line with every value `field` (8 columns), the 5th value field
// (VRSQ05) replaced by `fifth` when given.
std::string model_line(long year, const std::string& fifth = "") {
    std::string line = integer_field(year, 6);
    // k counts from 0, so k = 7 is the eighth value field: 6 + 7 * 8 = 62 columns come before it
    // and it fills columns 63 to 70, the ones the expected messages name. A replacement must be 8
    // characters wide, or the line would be refused for its length before the field is looked at.
    for (int k = 0; k < 3 * kStatistics; ++k)
        line += (k == 7 && !fifth.empty()) ? fifth : f83(250 + 10 * k);
    return line + "\n";
}

// A row needs as many fields as this header has names, which is seven; CsvShortRow gives six.
const std::string kCsvHeader = "record,model,first_year,statistic,median,p05,p95\n";

// One refused run of the program. It is an aggregate, so a row of the table can leave out the
// figure name and get out.png, but the order of the fields has to match the rows.
struct bad_case {
    std::string name;
    std::map<std::string, std::string> files;  // written into the folder first
    std::vector<std::string> arguments;        // after the program, before -o
    std::string message;                       // part of standard error
    std::string figure = "out.png";            // the name after -o
};

// GoogleTest finds this function through the namespace of bad_case, so it must stay beside the
// type. Without it a failure would print the bytes of the object instead of a name.
void PrintTo(const bad_case& c, std::ostream* out) {
    *out << c.name;
}

std::vector<bad_case> cases() {
    // A correct summary, for the cases where the arguments or the figure name are at fault and the
    // file must not be the reason for the refusal.
    const std::string good = header() + model_line(1700) + model_line(1750);
    const std::string csv = kCsvHeader + "1,1,1700,VRE,0.300,0.100,0.500\n";
    return {
        {"MissingSummary", {}, {"nosuch.txt"}, "nosuch.txt: cannot open: No such file"},
        {"SummaryIsAFolder", {{"folder/x", ""}}, {"folder"}, "folder: a folder"},
        {"EmptySummary", {{"s.txt", ""}}, {"s.txt"}, "s.txt:1: the file is empty"},
        {"HeaderOnly", {{"s.txt", header()}}, {"s.txt"}, "s.txt:2: no model line"},
        {"OtherHeader",
         {{"s.txt", "MOD CRSQMD\n" + model_line(1700)}},
         {"s.txt"},
         "s.txt:1: not the header"},
        {"ShortLine",
         {{"s.txt", header() + model_line(1700) + model_line(1750).substr(1)}},
         {"s.txt"},
         "s.txt:3: a model line has 150 characters, this one has 149"},
        {"LongLine",
         {{"s.txt", header() + model_line(1700) + model_line(1750) + "x" + model_line(1800)}},
         {"s.txt"},
         "s.txt:4: a model line has 150 characters, this one has 151"},
        {"FieldNotANumber",
         {{"s.txt", header() + model_line(1700) + model_line(1750) + model_line(1800, "  0.4x1 ")}},
         {"s.txt"},
         "s.txt:4: VRSQ05 (columns 63-70) is not a number: \"  0.4x1 \""},
        {"BlankField",
         {{"s.txt", header() + model_line(1700, "        ")}},
         {"s.txt"},
         "s.txt:2: VRSQ05 (columns 63-70) is not a number"},
        {"YearNotANumber",
         {{"s.txt", header() + "  17x0" + model_line(1700).substr(6)}},
         {"s.txt"},
         "s.txt:2: the first year (columns 1-6) is not a whole number"},
        {"EmptyLineBetweenModels",
         {{"s.txt", header() + model_line(1700) + "\n" + model_line(1750)}},
         {"s.txt"},
         "s.txt:3: an empty line"},
        {"StudyWithoutCsv",
         {{"study/record_1/x", ""}},
         {"--study", "study"},
         "study/study_summary.csv: cannot open: No such file"},
        {"CsvWithoutColumn",
         {{"study/study_summary.csv",
           "record,model,first_year,statistic,median,p05\n1,1,1700,VRE,0.3,0.1\n"}},
         {"--study", "study"},
         "study/study_summary.csv:1: the header has no column \"p95\""},
        {"CsvEmpty",
         {{"study/study_summary.csv", ""}},
         {"--study", "study"},
         "study/study_summary.csv:1: the file is empty"},
        {"CsvHeaderOnly",
         {{"study/study_summary.csv", kCsvHeader}},
         {"--study", "study"},
         "study/study_summary.csv:2: no row"},
        {"CsvShortRow",
         {{"study/study_summary.csv", csv + "1,2,1750,VRE,0.300,0.100\n"}},
         {"--study", "study"},
         "study/study_summary.csv:3: 6 fields; the header has 7"},
        {"CsvValueNotANumber",
         {{"study/study_summary.csv", kCsvHeader + "1,1,1700,VRE,0.3O0,0.100,0.500\n"}},
         {"--study", "study"},
         "study/study_summary.csv:2: median is not a number: \"0.3O0\""},
        {"CsvRecordNotANumber",
         {{"study/study_summary.csv", kCsvHeader + "one,1,1700,VRE,0.300,0.100,0.500\n"}},
         {"--study", "study"},
         "study/study_summary.csv:2: record is not a whole number"},
        {"CsvUnknownStatistic",
         {{"study/study_summary.csv", csv + "1,1,1700,VRX,0.300,0.100,0.500\n"}},
         {"--study", "study"},
         "study/study_summary.csv:3: statistic is not one of"},
        {"CsvQuoteNotClosed",
         {{"study/study_summary.csv", csv + "1,1,1700,\"VCE,0.300,0.100,0.500\n"}},
         {"--study", "study"},
         "study/study_summary.csv:3: a quoted field is not closed"},
        {"CsvRowTwice",
         {{"study/study_summary.csv",
           csv + "2,1,1700,VRE,0.3,0.1,0.5\n1,1,1700,VRE,0.3,0.1,0.5\n"}},
         {"--study", "study"},
         "study/study_summary.csv:4: record 1, model 1, VRE again (first on line 2)"},
        {"NoInput", {}, {}, "give either a summary file or --study DIR"},
        {"BothInputs",
         {{"s.txt", good}, {"study/study_summary.csv", csv}},
         {"s.txt", "--study", "study"},
         "give either a summary file or --study DIR"},
        {"PngInCentimetres",
         {{"s.txt", good}},
         {"s.txt", "--width", "17cm"},
         "--width wants pixels (such as 1200 or 1200px): a PNG is sized in pixels, not \"17cm\""},
        {"PdfSizeNotALength",
         {{"s.txt", good}},
         {"s.txt", "--height", "11 furlongs"},
         "--height wants a length such as 17cm, 6.5in, 170mm or 482pt, not \"11 furlongs\"",
         "out.pdf"},
        {"PdfTooNarrow",
         {{"s.txt", good}},
         {"s.txt", "--width", "2cm"},
         "--width 2cm is 57 points; it must be from 144 to 20000",
         "out.pdf"},
        {"OtherFormat", {{"s.txt", good}}, {"s.txt"}, "must end in .png, .svg or .pdf", "out.gif"},
        {"FigureNameIsAFolder",
         {{"s.txt", good}, {"out.png/x", ""}},
         {"s.txt"},
         "cannot write out.png: Is a directory"},
        {"FigureIntoMissingFolder",
         {{"s.txt", good}},
         {"s.txt"},
         "cannot write nosuch/out.png: No such file",
         "nosuch/out.png"},
        {"WidthOutOfRange", {{"s.txt", good}}, {"s.txt", "--width", "20"}, "--width"},
    };
}

// Paths are relative to the folder and include subfolders, so a file left at any depth shows up.
// The set makes two listings comparable whatever order the directory is read in.
std::set<std::string> listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

class BadInput : public ::testing::TestWithParam<bad_case> {};

TEST_P(BadInput, EndsWithStatus2AMessageAndNoFigure) {
    const bad_case& c = GetParam();
    scratch_dir dir;
    for (const auto& [name, contents] : c.files) {
        // The parent folders have to exist before the file is written, since a name such as
        // study/study_summary.csv reaches into one.
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        dir.write(name, contents);
    }
    // Taken after the inputs are written and before the program runs, so that a later difference
    // can only come from the run.
    const std::set<std::string> before = listing(dir.path());

    // The output option is added to every case, even the one without input, so that a missing
    // figure name is not what gets refused.
    std::vector<std::string> argv = {CALVER_PLOT_EXE};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    argv.insert(argv.end(), {"-o", c.figure});
    // The arguments and expected messages use names relative to the scratch folder, so the program
    // has to run there for both to match.
    const transcript run = run_command(argv, dir.path(), "");

    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << "wanted: " << c.message << "\n"
                                                          << describe(run);
    // Every message carries the program's name, the command line parser's too.
    EXPECT_EQ(run.err.rfind("calver_plot: ", 0), 0u) << describe(run);
    // Equality also fails if the run removed an input or created a folder; changed contents would
    // not be noticed.
    EXPECT_EQ(listing(dir.path()), before) << "a figure or a temporary file was left";
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<bad_case>& param_info) {
                             return param_info.param.name;
                         });

// --help: what a user relies on is checked, not its wording. It names every
// argument and option the program takes and states the statuses main exits
// with, and no other: 0 for a figure written, 2 for anything refused.
TEST(PlotHelp, NamesEveryOptionAndTheExitStatuses) {
    scratch_dir dir;
    const transcript run = run_command({CALVER_PLOT_EXE, "--help"}, dir.path(), "", true);
    EXPECT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(shows_usage_of(run.out, "calver_plot"));
    // A plain substring search would find -o inside --output and miss its absence, hence the check
    // for whole words.
    for (const char* word : {"SUMMARY_FILE", "--study", "--verbose", "--through-time", "--map",
                             "--model", "--year", "--quantile", "--minus", "--values", "-o",
                             "--output", "--title", "--width", "--height", "--version", "--help"})
        EXPECT_TRUE(names_whole(run.out, word)) << word;
    EXPECT_EQ(stated_exit_statuses(run.out), (std::set<int>{0, 2})) << run.out;
    // No input was written here, so the folder must still be empty after the run.
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{});
}

TEST(PlotVersion, VersionNamesTheProgram) {
    scratch_dir dir;
    const transcript run = run_command({CALVER_PLOT_EXE, "--version"}, dir.path(), "", true);
    // The version is a string literal joined to the others at compile time. The expected
    // transcript is one line on standard output, nothing on standard error and status 0.
    EXPECT_TRUE(same_transcript(run, {"calver_plot " CALVER_VERSION "\n", "", 0}));
}

}  // namespace
}  // namespace calver::testing
