// A record whose rows fall out of step with the record's first group must fail
// in a study exactly as the interactive program fails it: the same hint and
// the same three lines, in study_status.csv joined by " | ", at the same place
// among the other failures; records in step complete as the interactive runs
// complete them. Every expectation comes from running the built
// calver_summary on the same inputs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// `text` without its line `index` (from 0).
std::string without_line(const std::string& text, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i)
        start = text.find('\n', start) + 1;
    return text.substr(0, start) + text.substr(text.find('\n', start) + 1);
}

// A record of the study: its lines in each of the two run files, and a part of
// the hint the interactive run must fail it with (empty when it completes), to
// make sure the data meets the record as it is meant to.
struct record_case {
    std::string name;
    std::string a, b;
    std::string kind;
};

const std::string kAnyCause = "every replicate group must list the models in the order";

std::vector<record_case> record_cases() {
    const std::vector<int> three = {1, 2, 3};
    // Record numbers are positions in this table, from 1.
    return {
        {"line_missing_inside_a_block", without_line(study_block(1, three, 0, 3), 4),
         study_block(1, three, 3, 4), kAnyCause},
        {"file_ending_inside_a_group", study_block(2, three, 0, 2) + study_block(2, {1, 2}, 2, 3),
         study_block(2, three, 3, 5),
         "runA.txt ends 2 rows into a replicate group of 3 rows, so runB.txt starts out of step"},
        {"files_listing_their_models_in_different_orders", study_block(3, three, 0, 2),
         study_block(3, {2, 1, 3}, 2, 4),
         "runB.txt starts a new replicate group but lists its models in a different order"},
        {"models_2_1_3_in_every_group", study_block(4, {2, 1, 3}, 0, kStudyGroups / 2),
         study_block(4, {2, 1, 3}, kStudyGroups / 2, kStudyGroups), ""},
        {"incomplete_last_group_that_agrees", study_block(5, {1, 2}, 0, kStudyGroups / 2),
         study_block(5, {1, 2}, kStudyGroups / 2, kStudyGroups) +
             study_block(5, {1}, kStudyGroups, kStudyGroups + 1),
         ""},
        {"group_split_over_two_files",
         study_block(6, three, 0, kStudyGroups / 2) +
             study_block(6, {1}, kStudyGroups / 2, kStudyGroups / 2 + 1),
         study_block(6, {2, 3}, kStudyGroups / 2, kStudyGroups / 2 + 1) +
             study_block(6, three, kStudyGroups / 2 + 1, kStudyGroups),
         ""},
        // The value too wide for the table comes first in table order, but the
        // rows out of step fail the record first.
        {"out_of_step_before_a_value_too_wide",
         without_line(study_block(7, {1, 2}, 0, 3,
                                  [](int r, int g, int mod, int s) {
                                      return g == 0 && mod == 1 && s == 4
                                                 ? std::string("-1234567")
                                                 : plain_field(r, g, mod, s);
                                  }),
                      4),
         study_block(7, {1, 2}, 3, 4), kAnyCause},
        // Fewer rows than models: no group to hold the others to.
        {"fewer_rows_than_models", study_block(8, {3}, 0, 1), study_block(8, {1}, 0, 1),
         "record 8 has 0 complete replicate groups"},
        // In step, but too few groups: the check lets it through to that failure.
        {"in_step_with_too_few_groups", study_block(9, three, 0, 2), study_block(9, three, 2, 5),
         "record 9 has 5 complete replicate groups"},
    };
}

TEST(StudyGroupsInStep, EveryRecordAsTheInteractiveRunLeavesIt) {
    const std::vector<record_case> cases = record_cases();
    std::string a = "   GPT  run A\n", b = "   GPT  run B\n";
    for (const record_case& c : cases) {
        a += c.a;
        b += c.b;
    }
    scratch_dir data, out;
    write_study_inputs(data.path(), {{"runA.txt", "runB.txt"}, {{"runA.txt", a}, {"runB.txt", b}}});
    const std::string dir = out.file("study");
    transcript study = run_study({kListFile, "-o", dir, "--tables", "--records",
                                  "1-" + std::to_string(cases.size()), "--jobs", "2", "--quiet"},
                                 data.path());
    EXPECT_EQ(study.status, 1) << describe(study);

    expected_study want;
    folder_tree tree;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const record_case& c = cases[i];
        const int record = static_cast<int>(i) + 1;
        SCOPED_TRACE(c.name);
        interactive_outcome outcome = run_interactive(data.path(), kListFile, record);
        if (c.kind.empty()) {
            EXPECT_TRUE(outcome.ok()) << describe(outcome.shown);
            tree[record_folder(record) + "/"] = "";
            for (const auto& [name, text] : outcome.outputs)
                tree[record_folder(record) + "/" + name] = text;
        } else {
            EXPECT_NE(outcome.shown.err.find(c.kind), std::string::npos)
                << "should fail with '" << c.kind << "'\n"
                << describe(outcome.shown);
        }
        want.records[record] = outcome;
    }
    tree["study_summary.csv"] = want.summary_csv();

    // The record folders and the two CSV files; the rest of the folder (what
    // it keeps of failed records, say) is the study's own business. The
    // status file, whose failure messages need quotes, is checked on its own.
    folder_tree got;
    const folder_tree written = read_tree(dir);
    for (const auto& [name, text] : written) {
        if (name.rfind("record_", 0) == 0 || name == "study_summary.csv") got[name] = text;
    }
    EXPECT_TRUE(same_tree(got, tree));
    ASSERT_EQ(written.count("study_status.csv"), 1u);
    EXPECT_TRUE(csv_file_holds(written.at("study_status.csv"), kStatusHeader, want.status_rows()));
}

}  // namespace
}  // namespace calver::testing
