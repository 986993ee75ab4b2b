// The program's arguments: it takes none for a summary run, answers --help and
// --version on standard output, and refuses anything else with a short usage
// on standard error. None of these reads the console or touches a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/expected_text.hpp"
#include "support/help_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

const std::string kUsage =
    "Usage: calver_summary          (asks for the list file and the record)\n"
    "       calver_summary --help | --version\n";

std::string unknown_argument(const std::string& argument) {
    return "calver_summary: unknown argument '" + argument + "'\n" + kUsage;
}

struct argument_case {
    std::string name;
    std::vector<std::string> arguments;
    transcript want;
};

void PrintTo(const argument_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<argument_case> argument_cases() {
    return {
        {"version", {"--version"}, {"calver_summary 0.1.0\n", "", 0}},
        {"short_option", {"-h"}, {"", unknown_argument("-h"), 2}},
        {"list_file_given_as_argument", {"runs.txt"}, {"", unknown_argument("runs.txt"), 2}},
        {"empty_argument", {""}, {"", unknown_argument(""), 2}},
        {"option_in_capitals", {"--HELP"}, {"", unknown_argument("--HELP"), 2}},
        // A good option with more after it: the first extra argument is named.
        {"help_then_extra", {"--help", "runs.txt", "7"}, {"", unknown_argument("runs.txt"), 2}},
        {"version_then_help", {"--version", "--help"}, {"", unknown_argument("--help"), 2}},
        {"unknown_then_help", {"-x", "--help"}, {"", unknown_argument("-x"), 2}},
    };
}

// The program run with `arguments` in a folder that holds an empty list file,
// given the answers a summary run would take: none of them may be read.
struct answered {
    transcript shown;
    std::vector<std::string> files;  // the folder's entries afterwards
};

answered run_with(const std::vector<std::string>& arguments) {
    scratch_dir dir;
    dir.write("runs.txt", "");
    std::vector<std::string> argv = {CALVER_SUMMARY_EXE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    answered got{run_command(argv, dir.path(), "runs.txt\n7\n\n"), {}};
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        got.files.push_back(entry.path().filename().string());
    return got;
}

class CommandLine : public ::testing::TestWithParam<argument_case> {};

TEST_P(CommandLine, AnswersWithoutAskingAnything) {
    const argument_case& c = GetParam();
    const answered got = run_with(c.arguments);
    EXPECT_TRUE(same_transcript(got.shown, c.want));
    EXPECT_EQ(got.files, std::vector<std::string>{"runs.txt"});
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(argument_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// --help: what a user relies on is checked, not its wording. It names every
// argument the program takes, what a summary run writes, and the statuses the
// program exits with (main's: 0 written, 255 after a failure, 2 for a bad
// argument), and no other.
TEST(CommandLineHelp, NamesTheArgumentsTheOutputsAndTheExitStatuses) {
    const answered got = run_with({"--help"});
    EXPECT_EQ(got.shown.status, 0) << describe(got.shown);
    EXPECT_EQ(got.shown.err, "");
    EXPECT_EQ(got.files, std::vector<std::string>{"runs.txt"});
    EXPECT_TRUE(shows_usage_of(got.shown.out, "calver_summary"));
    for (const std::string& word : {std::string("--help"), std::string("--version"), kSummaryFile})
        EXPECT_TRUE(names_whole(got.shown.out, word)) << word;
    EXPECT_EQ(stated_exit_statuses(got.shown.out), (std::set<int>{0, 2, 255})) << got.shown.out;
}

}  // namespace
}  // namespace calver::testing
