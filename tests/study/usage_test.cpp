// Command lines a study cannot run with: exit status 2, a message on standard
// error that names what is wrong, nothing on standard output, and no study
// folder made.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/help_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

struct usage_case {
    std::string name;
    std::vector<std::string> args;  // run in a folder with runs.txt, long.txt and a.txt
    std::string says;               // a part of the message
};

void PrintTo(const usage_case& c, std::ostream* os) {
    *os << c.name;
}

const std::string kNoDot(80, 'n');  // a list name that leaves no room for "_out.txt"

std::vector<usage_case> usage_cases() {
    return {
        {"no_arguments", {}, "-o"},
        {"list_without_folder", {"runs.txt"}, "-o"},
        {"folder_without_list", {"-o", "out"}, "list file"},
        {"records_backwards", {"runs.txt", "-o", "out", "--records", "5-3"}, "5-3"},
        {"records_not_a_number", {"runs.txt", "-o", "out", "--records", "1-x"}, "1-x"},
        {"records_empty", {"runs.txt", "-o", "out", "--records", ""}, "--records"},
        {"records_with_an_empty_item", {"runs.txt", "-o", "out", "--records", "1,,3"}, "--records"},
        {"records_too_many", {"runs.txt", "-o", "out", "--records", "1-2000000"}, "--records"},
        {"jobs_zero", {"runs.txt", "-o", "out", "--jobs", "0"}, "--jobs"},
        {"jobs_not_a_number", {"runs.txt", "-o", "out", "--jobs", "two"}, "--jobs"},
        {"unknown_option", {"runs.txt", "-o", "out", "--bogus"}, "--bogus"},
        {"two_lists", {"runs.txt", "long.txt", "-o", "out"}, "long.txt"},
        {"missing_list_file", {"nolist.txt", "-o", "out"}, "nolist.txt"},
        {"list_of_33_run_files", {"long.txt", "-o", "out"}, "32"},
        {"folder_under_a_file", {"runs.txt", "-o", "a.txt/out"}, "a.txt/out"},
        {"no_distinct_table_name", {kNoDot, "-o", "out", "--tables"}, kNoDot},
        {"collect_with_a_list", {"runs.txt", "--collect", "out"}, "--collect"},
        {"collect_with_a_folder_option", {"--collect", "out", "-o", "out"}, "--collect"},
        {"collect_of_a_missing_folder", {"--collect", "nowhere"}, "nowhere"},
        {"collect_of_a_file", {"--collect", "a.txt"}, "a.txt"},
        {"collect_with_tables", {"--collect", "out", "--tables"}, "--collect"},
        {"collect_with_records", {"--collect", "out", "--records", "1-3"}, "--collect"},
        {"years_without_colon", {"runs.txt", "-o", "out", "--years", "1700"}, "FIRST:LAST"},
        {"years_backwards", {"runs.txt", "-o", "out", "--years", "1800:1700"}, "1800:1700"},
        {"years_too_many", {"runs.txt", "-o", "out", "--years", "0:20000"}, "20000"},
        {"coords_missing", {"runs.txt", "-o", "out", "--coords", "none.txt"}, "none.txt"},
        {"index_with_records", {"runs.txt", "-o", "out", "--index", "--records", "1-3"}, "--index"},
        {"index_with_tables", {"runs.txt", "-o", "out", "--index", "--tables"}, "--index"},
        {"index_without_folder", {"runs.txt", "--index"}, "-o"},
    };
}

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

class StudyUsage : public ::testing::TestWithParam<usage_case> {};

TEST_P(StudyUsage, ExitsWithStatus2AndSaysWhy) {
    const usage_case& c = GetParam();
    scratch_dir data;
    data.write("a.txt", "header\n" + study_block(1, {1}, 0, 2));
    data.write(kListFile, "a.txt\n");
    data.write(kNoDot, "a.txt\n");
    std::string long_list;
    for (int i = 0; i < 33; ++i)
        long_list += "a.txt\n";
    data.write("long.txt", long_list);
    const std::set<std::string> before = entries(data.path());

    transcript got = run_study(c.args, data.path());
    EXPECT_EQ(got.status, 2) << describe(got);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find(c.says), std::string::npos) << got.err;
    // Every message carries the program's name, the command line parser's too.
    EXPECT_EQ(got.err.rfind("calver_study: ", 0), 0u) << got.err;
    EXPECT_EQ(got.err.back(), '\n');
    EXPECT_EQ(entries(data.path()), before);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, StudyUsage, ::testing::ValuesIn(usage_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// --help: what a user relies on is checked, not its wording. It names every
// argument and option the program takes and the study files it writes, and
// states the statuses main exits with, and no other: 0 complete, 1 records
// failed or missing, 2 no study, 130 and 143 after SIGINT and SIGTERM.
TEST(StudyUsageHelp, HelpShowsTheCommandLineOnStandardOutput) {
    scratch_dir data;
    transcript got = run_study({"--help"}, data.path());
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    EXPECT_TRUE(shows_usage_of(got.out, "calver_study"));
    for (const char* word :
         {"LIST_FILE", "-o", "--output", "--records", "--jobs", "--tables", "--force", "--quiet",
          "--collect", "--plots", "--index", "--version", "--help", "--coords", "--years",
          "study.nc", "study_skill_by_year.csv", "study_summary.csv", "study_status.csv"})
        EXPECT_TRUE(names_whole(got.out, word)) << word;
    EXPECT_EQ(stated_exit_statuses(got.out), (std::set<int>{0, 1, 2, 130, 143})) << got.out;
    EXPECT_EQ(entries(data.path()), std::set<std::string>{});
}

}  // namespace
}  // namespace calver::testing

namespace calver::testing {
namespace {

TEST(StudyUsageHelp, VersionNamesTheProgram) {
    scratch_dir data;
    transcript got = run_study({"--version"}, data.path());
    EXPECT_TRUE(same_transcript(got, {"calver_study " CALVER_VERSION "\n", "", 0}));
}

}  // namespace
}  // namespace calver::testing
