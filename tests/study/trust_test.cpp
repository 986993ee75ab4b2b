// A study never reports a wrong or incomplete result as a good one: inputs it
// cannot use stop it before it writes anything, a folder made from other
// inputs is refused, records the run files do not hold are only counted, and
// every run ends with a line that counts the records.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

namespace fs = std::filesystem;

std::string closing_line(const std::string& counts, const std::string& dir) {
    return "calver_study: records: " + counts + "; see " + dir + "/study_status.csv\n";
}

// ---------------------------------------------------------------------------
// Inputs that no record can be summarised from stop the study at once.

struct refusal_case {
    std::string name;
    std::vector<std::string> list;
    std::vector<std::pair<std::string, std::string>> files;
    std::string run_in;  // the folder the study runs in, below the data's
    std::string output;  // -o, relative to the data's folder
    std::string said;    // standard error after "calver_study: "
};

void PrintTo(const refusal_case& c, std::ostream* os) {
    *os << c.name;
}

const std::string kBlock = "header\n" + study_block(1, {1}, 0, 2);

std::vector<refusal_case> refusal_cases() {
    return {
        {"empty_list", {}, {}, "", "study", "the list file runs.txt names no run files"},
        {"blank_list_line",
         {"a.txt", "", "b.txt"},
         {{"a.txt", kBlock}, {"b.txt", kBlock}},
         "",
         "study",
         "line 2 of the list file runs.txt is blank; every line of the list must name a run "
         "file"},
        {"empty_run_file",
         {"a.txt", "b.txt"},
         {{"a.txt", kBlock}, {"b.txt", ""}},
         "",
         "study",
         "b.txt is empty: it has not even a header line"},
        {"run_file_without_records",
         {"a.txt", "b.txt"},
         {{"a.txt", kBlock}, {"b.txt", "header only\n"}},
         "",
         "study",
         "b.txt holds no record: no line after its header has a record number in columns 1-6"},
        {"folder_under_a_file",
         {"a.txt"},
         {{"a.txt", kBlock}},
         "",
         "a.txt/study",
         "the study folder a.txt/study cannot be made: a.txt is not a folder"},
    };
}

class StudyRefused : public ::testing::TestWithParam<refusal_case> {};

TEST_P(StudyRefused, StatusTwoOneLineAndNothingWritten) {
    const refusal_case& c = GetParam();
    scratch_dir data;
    write_study_inputs(data.path(), {c.list, c.files});
    const folder_tree before = read_tree(data.path());
    transcript got = run_study({kListFile, "-o", c.output}, data.path());
    EXPECT_TRUE(same_transcript(got, {"", "calver_study: " + c.said + "\n", 2}));
    EXPECT_TRUE(same_tree(read_tree(data.path()), before));
}

INSTANTIATE_TEST_SUITE_P(Inputs, StudyRefused, ::testing::ValuesIn(refusal_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// A run file that does not open gets the interactive program's hint, with
// the folder relative names were looked up in: here the study is run from a
// folder where the list's names do not resolve.
TEST(StudyRefused, RunFromAFolderWhereTheRunFilesAreNot) {
    scratch_dir data;
    write_study_inputs(data.path(), workload_study(2, false));
    ASSERT_EQ(::mkdir(data.file("elsewhere").c_str(), 0755), 0);
    const folder_tree before = read_tree(data.path());
    transcript got = run_study({"../" + kListFile, "-o", "study"}, data.file("elsewhere"));
    EXPECT_TRUE(same_tree(read_tree(data.path()), before));

    const interactive_outcome interactive =
        run_interactive(data.file("elsewhere"), "../" + kListFile, 1);
    const std::string hint = interactive.shown.err.substr(0, interactive.shown.err.find('\n'));
    ASSERT_EQ(
        hint.rfind("calver_summary: run file a.txt (line 1 of the list) could not be opened", 0),
        0u)
        << interactive.shown.err;
    const std::string said =
        "calver_study: " + hint.substr(hint.find(' ') + 1) + " (No such file or directory)\n";
    EXPECT_TRUE(same_transcript(got, {"", said, 2}));
}

// ---------------------------------------------------------------------------
// The folder knows which inputs made it.

TEST(StudyInputs, ChangedRunFilesAreRefusedThenRedoneWithForce) {
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(3));
    const std::string dir = out.file("study");
    ASSERT_EQ(run_study({kListFile, "-o", dir, "--quiet"}, data.path()).status, 1);
    const folder_tree made = read_tree(dir);

    // A line of record 1 near the file's start changes in place: same size,
    // other contents.
    const std::string line =
        study_line(integer_field(1, 6), 1, study_year(1),
                   statistic_columns({"0.100", "0.100", "0.100", "0.100", "0.100", "0.100"}));
    std::string changed = data.read("b.txt");
    const std::size_t at = changed.find("\n     1");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at + 1, line.size(), line);
    data.write("b.txt", changed);

    transcript refused = run_study({kListFile, "-o", dir, "--quiet"}, data.path());
    EXPECT_TRUE(same_transcript(
        refused, {"",
                  "calver_study: " + dir +
                      " was made from other inputs: b.txt changed: its contents differ (same "
                      "size); --force redoes the whole study from the new inputs\n",
                  2}));
    EXPECT_TRUE(same_tree(read_tree(dir), made));

    // Forced, the folder is what a fresh study of the new inputs is.
    transcript forced = run_study({kListFile, "-o", dir, "--quiet", "--force"}, data.path());
    EXPECT_EQ(forced.status, 1) << describe(forced);
    ASSERT_EQ(run_study({kListFile, "-o", out.file("fresh"), "--quiet"}, data.path()).status, 1);
    EXPECT_TRUE(same_tree(read_tree(dir), read_tree(out.file("fresh"))));
    EXPECT_NE(read_tree(dir).at("study_summary.csv"), made.at("study_summary.csv"));
}

TEST(StudyInputs, PythonReadsTheRecordOfTheInputs) {
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0) GTEST_SKIP() << python << " is not installed";
    scratch_dir data;
    write_study_inputs(data.path(), workload_study(3));
    ASSERT_EQ(
        run_study({kListFile, "-o", "study", "--quiet", "--records", "1-2"}, data.path()).status,
        0);
    data.write("show.py", R"(import json, os
m = json.load(open('study/study.json'))
print(m['list_file'], m['options'], m['record_count'], m['records'])
for f in m['run_files']:
    assert f['size'] == os.path.getsize(f['name']), f
    assert f['modified_ns'] == os.stat(f['name']).st_mtime_ns, f
    print(f['name'], f['head_checksum'][:8], len(f['tail_checksum']))
)");
    transcript shown = run_command({python, "show.py"}, data.path(), "", true);
    EXPECT_TRUE(same_transcript(shown, {"runs.txt {'tables': False, 'plots': False} 5 [1, 2, 3, "
                                        "4, 5]\na.txt xxh3_64: 24\nb.txt xxh3_64: 24\n",
                                        "", 0}));
}

// A run file whose name is not UTF-8 (any bytes but '/' and NUL make a name):
// the record of the inputs stays a text strict JSON readers take, gives the
// name's bytes exactly, and the next run finds the same inputs in it.
TEST(StudyInputs, NamesThatAreNotUtf8KeepARecordOfUtf8) {
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0) GTEST_SKIP() << python << " is not installed";
    scratch_dir data;
    study_inputs inputs = workload_study(3, false);
    const std::string odd = "r\xff\xc3\x28.txt";
    inputs.files[1].first = odd;
    inputs.list[1] = odd;
    write_study_inputs(data.path(), inputs);
    ASSERT_EQ(run_study({kListFile, "-o", "study", "--quiet"}, data.path()).status, 0);
    const folder_tree made = read_tree(data.file("study"));

    // Strict UTF-8: a byte that does not belong fails the reading.
    data.write("show.py", R"(import json, os
m = json.load(open('study/study.json', encoding='utf-8', errors='strict'))
for f in m['run_files']:
    name = bytes.fromhex(f['name_hex']) if 'name_hex' in f else os.fsencode(f['name'])
    assert os.path.getsize(name) == f['size'], f
    print(ascii(f['name']), f.get('name_hex', '-'))
)");
    transcript shown = run_command({python, "show.py"}, data.path(), "", true);
    EXPECT_TRUE(
        same_transcript(shown, {"'a.txt' -\n'r\\ufffd\\ufffd(.txt' 72ffc3282e747874\n", "", 0}));

    // Read back, the name is the one the list gives: the same inputs.
    transcript again = run_study({kListFile, "-o", "study", "--quiet"}, data.path());
    EXPECT_EQ(again.status, 0) << describe(again);
    folder_tree after = read_tree(data.file("study")), want = made;
    erase_study_files(after);
    erase_study_files(want);
    EXPECT_TRUE(same_tree(after, want));
}

// ---------------------------------------------------------------------------
// Record selections: ranges take the records the study holds.

TEST(StudyRecords, RangesOverAbsentNumbersOnlyCountThem) {
    scratch_dir data;
    write_study_inputs(data.path(), workload_study(3, false));
    transcript got =
        run_study({kListFile, "-o", "study", "--quiet", "--records", "1-999999"}, data.path());
    EXPECT_TRUE(same_transcript(
        got, {"", closing_line("3 complete, 0 failed, 999996 absent, 0 left", "study"), 0}));
    const folder_tree tree = read_tree(data.file("study"));
    EXPECT_EQ(record_folders(tree), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(tree.count(".failed/"), 0u);
    EXPECT_EQ(tree.at("study_status.csv"),
              "record,status,models,message\n1,ok,1,\n2,ok,2,\n3,ok,1,\n");

    // A number named alone is a record the user expects: it fails as the
    // interactive run fails. The range around it is only counted.
    got = run_study({kListFile, "-o", "study", "--quiet", "--records", "2-9,7"}, data.path());
    EXPECT_TRUE(same_transcript(
        got, {"", closing_line("2 complete, 1 failed, 5 absent, 0 left", "study"), 1}));
    const interactive_outcome seven = run_interactive(data.path(), kListFile, 7);
    EXPECT_TRUE(csv_file_holds(read_tree(data.file("study")).at("study_status.csv"), kStatusHeader,
                               {{"1", "ok", "1", ""},
                                {"2", "ok", "2", ""},
                                {"3", "ok", "1", ""},
                                {"7", "failed", "", seven.message()}}));
}

TEST(StudyRecords, NumbersOutsideTheRecordRangeAndBackwardRangesAreRefused) {
    scratch_dir data;
    write_study_inputs(data.path(), workload_study(1, false));
    struct row {
        std::string spec, said;
    };
    const std::vector<row> rows = {
        {"0", "'0' is outside 1 to 999999, the record numbers columns 1-6 can hold"},
        {"1-1000000",
         "'1-1000000' is outside 1 to 999999, the record numbers columns 1-6 can hold"},
        {"-5", "'-5' is neither a record number nor a range like 1-500"},
        {"9-3", "'9-3' runs backwards; write the smaller number first (3-9)"},
        {"1,,2", "'' is neither a record number nor a range like 1-500"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.spec);
        transcript got = run_study({kListFile, "-o", "study", "--records", r.spec}, data.path());
        EXPECT_TRUE(same_transcript(got, {"", "calver_study: --records: " + r.said + "\n", 2}));
        EXPECT_FALSE(fs::exists(data.file("study")));
    }
}

// ---------------------------------------------------------------------------
// --collect over a folder that is not a study.

TEST(StudyCollectRefused, AFolderWithoutARecordOfItsInputsIsNoStudy) {
    scratch_dir out;
    fs::create_directories(out.file("plain"));
    out.write("plain/notes.txt", "not a study\n");
    const folder_tree before = read_tree(out.file("plain"));
    transcript got = run_study({"--collect", "plain"}, out.path());
    EXPECT_TRUE(same_transcript(
        got, {"", "calver_study: plain is not a study folder: it has no study.json\n", 2}));
    EXPECT_TRUE(same_tree(read_tree(out.file("plain")), before));
}

// A folder that is not there, or a file, is told as what it is, with any
// option beside it, and nothing is made.
TEST(StudyCollectRefused, AFolderThatIsNotThereOrAFileIsToldSo) {
    scratch_dir out;
    out.write("regions.txt", "west -110 -100 30 40\n");
    out.write("file", "a file\n");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--collect", "nosuchdir"}, "calver_study: the study folder nosuchdir does not exist\n"},
        {{"--collect", "nosuchdir", "--regions", "regions.txt", "--skill-threshold", "0.2"},
         "calver_study: the study folder nosuchdir does not exist\n"},
        {{"--collect", "file"}, "calver_study: file is not a folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_TRUE(same_transcript(run_study(c.args, out.path()), {"", c.said, 2}));
    }
    EXPECT_FALSE(fs::exists(out.file("nosuchdir")));
}

}  // namespace
}  // namespace calver::testing
