// The index of the run files kept in the study folder: made by a whole run or
// by --index alone, used by later runs (such as the tasks of a cluster job,
// each with its own --records) only while it is one of the run files as they
// are, and never a reason for another result.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

const std::vector<std::string> kCommon = {"--tables", "--jobs", "1", "--quiet"};

std::vector<std::string> with_common(std::vector<std::string> args) {
    args.insert(args.end(), kCommon.begin(), kCommon.end());
    return args;
}

TEST(StudyIndex, IndexAloneThenRangesThenCollectLeaveWhatOneRunLeaves) {
    scratch_dir data, out;
    const study_inputs inputs = workload_study(8);  // records 9 and 10 fail
    write_study_inputs(data.path(), inputs);
    transcript whole = run_study(with_common({kListFile, "-o", out.file("whole")}), data.path());
    ASSERT_EQ(whole.status, 1) << describe(whole);

    const std::string dir = out.file("parts");
    const std::string said = "calver_study: " + dir + "/" + kIndexFile + ": 10 records in " +
                             std::to_string(inputs.files.size()) + " run files\n";
    transcript indexed = run_study({kListFile, "-o", dir, "--index"}, data.path());
    EXPECT_TRUE(same_transcript(indexed, {"", said, 0}));
    folder_tree tree = read_tree(dir);
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree.count("study.json"), 1u);
    EXPECT_EQ(tree.at(kIndexFile), read_tree(out.file("whole")).at(kIndexFile));

    // Once made, it is only said to be current.
    indexed = run_study({kListFile, "-o", dir, "--index"}, data.path());
    const std::string current = "calver_study: " + dir + "/" + kIndexFile +
                                " was up to date: 10 records in " +
                                std::to_string(inputs.files.size()) + " run files\n";
    EXPECT_TRUE(same_transcript(indexed, {"", current, 0}));
    EXPECT_TRUE(same_tree(read_tree(dir), tree));

    for (const auto& [records, status] :
         std::vector<std::pair<std::string, int>>{{"1-3", 0}, {"4-6", 0}, {"7-10", 1}}) {
        transcript part =
            run_study(with_common({kListFile, "-o", dir, "--records", records}), data.path());
        EXPECT_EQ(part.status, status) << records << "\n" << describe(part);
    }
    transcript collected = run_study({"--collect", dir}, out.path());
    EXPECT_EQ(collected.status, 1) << describe(collected);
    // The record of the inputs keeps the options of the run that made the
    // study (here --index, without --tables).
    folder_tree parts = read_tree(dir), one_run = read_tree(out.file("whole"));
    parts.erase("study.json");
    one_run.erase("study.json");
    EXPECT_TRUE(same_tree(parts, one_run));
}

// A study whose run files no run has read to its end (a run killed during
// its pass) knows only the records it holds: --collect describes them and
// does not call the study complete.
TEST(StudyIndex, CollectBeforeTheRecordsAreKnownIsNotComplete) {
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(3, false));
    const std::string dir = out.file("study");
    ASSERT_EQ(run_study({kListFile, "-o", dir, "--quiet"}, data.path()).status, 0);
    const folder_tree whole = read_tree(dir);
    // What a run killed during its pass leaves: the record of the inputs
    // without the records, no index.
    std::string manifest = out.read("study/study.json");
    const std::size_t count = manifest.find("\"record_count\"");
    const std::size_t end = manifest.find(']', count);
    ASSERT_NE(count, std::string::npos);
    manifest.replace(count, end + 1 - count, "\"record_count\": 0,\n  \"records\": []");
    out.write("study/study.json", manifest);
    std::filesystem::remove(out.file("study/" + std::string(kIndexFile)));

    transcript got = run_study({"--collect", dir}, out.path());
    EXPECT_TRUE(same_transcript(
        got, {"",
              "calver_study: records: 3 ok, 0 failed, 0 missing, and those of the run files not "
              "read to their end yet; see " +
                  dir + "/study_status.csv\n",
              1}));
    // The study files describe the records the folder holds.
    const folder_tree now = read_tree(dir);
    for (const char* name : {"study_summary.csv", "study_status.csv"})
        EXPECT_EQ(now.at(name), whole.at(name)) << name;

    // The next run reads the files to their end, names every record, and
    // the study is complete.
    ASSERT_EQ(run_study({kListFile, "-o", dir, "--quiet"}, data.path()).status, 0);
    got = run_study({"--collect", dir}, out.path());
    EXPECT_EQ(got.status, 0) << describe(got);
    EXPECT_TRUE(same_tree(read_tree(dir), whole));
}

struct unusable_index {
    std::string name;
    // The text put in place of the index, given the study's own and that of
    // a study of other run files.
    std::string (*text)(const std::string& own, const std::string& other);
};

void PrintTo(const unusable_index& c, std::ostream* os) {
    *os << c.name;
}

class StudyIndexNotUsed : public ::testing::TestWithParam<unusable_index> {};

// Every record redone over an index that does not serve gives what a fresh
// study gives, and the index is made again.
TEST_P(StudyIndexNotUsed, ResultsAsFromAFreshStudy) {
    scratch_dir data, other, out;
    write_study_inputs(data.path(), workload_study(4));
    write_study_inputs(other.path(), workload_study(6));
    transcript fresh = run_study(with_common({kListFile, "-o", out.file("fresh")}), data.path());
    ASSERT_EQ(fresh.status, 1) << describe(fresh);
    ASSERT_EQ(run_study({kListFile, "-o", out.file("other"), "--index"}, other.path()).status, 0);

    const std::string dir = out.file("study");
    ASSERT_EQ(run_study(with_common({kListFile, "-o", dir}), data.path()).status, 1);
    const std::string own = out.read("study/" + std::string(kIndexFile));
    out.write("study/" + std::string(kIndexFile),
              GetParam().text(own, out.read("other/" + std::string(kIndexFile))));
    transcript redone = run_study(with_common({kListFile, "-o", dir, "--force"}), data.path());
    EXPECT_EQ(redone.status, 1) << describe(redone);
    EXPECT_TRUE(same_tree(read_tree(dir), read_tree(out.file("fresh"))));
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, StudyIndexNotUsed,
    ::testing::Values(
        unusable_index{"cut_short",
                       [](const std::string& own, const std::string&) {
                           return own.substr(0, own.size() / 2);
                       }},
        unusable_index{"of_other_run_files",
                       [](const std::string&, const std::string& other) { return other; }},
        unusable_index{"a_block_past_the_file",
                       [](const std::string& own, const std::string&) {
                           // The last block line (before "end"): record, start offset,
                           // start line, end offset, end of file; its end moved far
                           // beyond its file.
                           std::string text = own;
                           const std::size_t last = text.rfind('\n', text.size() - 5) + 1;
                           const std::size_t start = text.rfind('\n', last - 2) + 1;
                           std::vector<std::string> fields;
                           std::string field;
                           for (char c : text.substr(start, last - 1 - start)) {
                               if (c != ' ') {
                                   field += c;
                               } else {
                                   fields.push_back(field);
                                   field.clear();
                               }
                           }
                           fields.push_back(field);
                           EXPECT_EQ(fields.size(), 5u) << text.substr(start, last - start);
                           fields[3] = "99999999999";
                           std::string line;
                           for (const std::string& f : fields)
                               line += (line.empty() ? "" : " ") + f;
                           return text.replace(start, last - 1 - start, line);
                       }},
        unusable_index{"empty",
                       [](const std::string&, const std::string&) { return std::string(); }}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace calver::testing
