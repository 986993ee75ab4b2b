// The program's arguments: it takes none for a summary run, answers --help and
// --version on standard output, and refuses anything else with a short usage
// on standard error. None of these reads the console or touches a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// The help text is the product here: kept whole, so that any change to it is
// a change someone meant.
const std::string kHelp =
    "Usage: calver_summary\n"
    "       calver_summary --help | --version\n"
    "\n"
    "Summarises the calibration and verification statistics of one record of a\n"
    "set of run statistics files: the median, 5th and 95th percentile of each\n"
    "model and statistic (CRSQ, CVRE, VRSQ, VRRQ, VRE, VCE) over 2400 replicates.\n"
    "\n"
    "It takes no arguments and asks two questions on the console:\n"
    "  the list file   a text file naming one run statistics file per line\n"
    "                  (at most 32; names relative to the current folder)\n"
    "  the record      the record number (columns 1-6 of the run files)\n"
    "At the end it waits for RETURN; answers can be piped in:\n"
    "  printf 'runs.txt\\n7\\n\\n' | calver_summary\n"
    "\n"
    "It writes, in fixed columns of 8 characters per value:\n"
    "  runs_out.txt                      the record's lines from every run file\n"
    "                                    (named after the list file, beside it)\n"
    "  TOLK_CalVer_Stats_<STAT>.txt      one table per statistic, in the current\n"
    "                                    folder: a row of model years, then one\n"
    "                                    row per replicate\n"
    "  Vorlik_CalVer_Stats_Summary.txt   one line per model, in the current folder\n"
    "Each run replaces the files of the previous one in the same folder.\n"
    "\n"
    "Exit status: 0 when the summary is written, 255 after a failure, which is\n"
    "shown on standard error; 2 for a bad argument.\n"
    "\n"
    "More: the README of the calver_summary sources.\n";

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
        {"help", {"--help"}, {kHelp, "", 0}},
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

class CommandLine : public ::testing::TestWithParam<argument_case> {};

TEST_P(CommandLine, AnswersWithoutAskingAnything) {
    const argument_case& c = GetParam();
    scratch_dir dir;
    dir.write("runs.txt", "");
    std::vector<std::string> argv = {CALVER_SUMMARY_EXE};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Answers a summary run would take: none of them may be read.
    transcript got = run_command(argv, dir.path(), "runs.txt\n7\n\n");
    EXPECT_TRUE(same_transcript(got, c.want));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"runs.txt"});
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(argument_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace calver::testing
