// Coordinates belong to the study: given once (to a run or to --collect),
// kept in its folder, carried by study_summary.csv as lon,lat after the
// record, and checked against the records the run files hold before a study
// file is written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// workload_study(3) holds records 1 to 5 (two of them fail).
constexpr const char* kGrid = "lon lat\n250.5 35.25\n-110 35.75\n-109.5 36\n-109 36.25\n1 2\n";
const std::vector<std::pair<std::string, std::string>> kPlaces = {
    {"1", "-109.5,35.25"}, {"2", "-110,35.75"}, {"3", "-109.5,36"},
    {"4", "-109,36.25"},   {"5", "1,2"},
};

// study_summary.csv of a study without coordinates, with each record's
// lon,lat put after its number.
std::string with_places(const std::string& plain) {
    csv_rows rows = parse_csv(plain);
    std::string text = "record,lon,lat,model,first_year,statistic,median,p05,p95\n";
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::string place;
        for (const auto& [record, where] : kPlaces)
            if (rows[i][0] == record) place = where;
        EXPECT_FALSE(place.empty()) << "record " << rows[i][0];
        text += rows[i][0] + "," + place + "," +
                csv_line(std::vector<std::string>(rows[i].begin() + 1, rows[i].end()));
    }
    return text;
}

TEST(StudyCoordinates, KeptWithTheStudyAndCarriedByItsSummary) {
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(3));
    data.write("grid.txt", kGrid);
    const std::string plain_dir = out.file("plain"), dir = out.file("mapped");
    ASSERT_EQ(run_study({kListFile, "-o", plain_dir, "--quiet"}, data.path()).status, 1);
    const std::string plain = read_tree(plain_dir).at("study_summary.csv");

    transcript got =
        run_study({kListFile, "-o", dir, "--coords", "grid.txt", "--quiet"}, data.path());
    EXPECT_EQ(got.status, 1) << describe(got);
    folder_tree tree = read_tree(dir);
    EXPECT_EQ(tree.at("study_summary.csv"), with_places(plain));
    EXPECT_EQ(tree.at("coordinates.csv"),
              "record,lon,lat\n1,-109.5,35.25\n2,-110,35.75\n3,-109.5,36\n4,-109,36.25\n5,1,2\n");
    // Everything else as without coordinates.
    folder_tree plain_tree = read_tree(plain_dir);
    for (folder_tree* t : {&tree, &plain_tree}) {
        erase_study_files(*t);
        t->erase("study.json");
        t->erase("coordinates.csv");
    }
    EXPECT_TRUE(same_tree(tree, plain_tree));

    // A later run and --collect use the kept coordinates.
    got = run_study({kListFile, "-o", dir, "--quiet"}, data.path());
    EXPECT_EQ(got.status, 1) << describe(got);
    EXPECT_EQ(read_tree(dir).at("study_summary.csv"), with_places(plain));
    got = run_study({"--collect", dir}, data.path());
    EXPECT_EQ(got.status, 1) << describe(got);
    EXPECT_EQ(read_tree(dir).at("study_summary.csv"), with_places(plain));

    // Coordinates given to a study made without them.
    got = run_study({"--collect", plain_dir, "--coords", "grid.txt"}, data.path());
    EXPECT_EQ(got.status, 1) << describe(got);
    EXPECT_EQ(read_tree(plain_dir).at("study_summary.csv"), with_places(plain));
}

struct coordinates_refusal {
    std::string name;
    std::string grid;                // the coordinates file's text
    std::vector<std::string> extra;  // more arguments
    std::string said;                // standard error after "calver_study: "
    // Found only once the run files are read: the records are summarised and
    // kept, the study files wait for coordinates that cover them.
    bool after_the_pass = false;
};

void PrintTo(const coordinates_refusal& c, std::ostream* os) {
    *os << c.name;
}

std::vector<coordinates_refusal> refusals() {
    return {
        {"latitude_out_of_range",
         "1 10 20\n2 10 95\n",
         {},
         "grid.txt, line 2: latitude 95 is outside -90 to 90"},
        {"records_without_coordinates",
         "1 10 20\n3 10 21\n",
         {},
         "grid.txt has no coordinates for 1 of the study's 3 complete records: 2",
         true},
        {"record_twice",
         "1 10 20\n1 10 21\n",
         {},
         "grid.txt, line 2: record 1 given twice (first on line 1)"},
        {"years_backwards",
         kGrid,
         {"--years", "1800:1700"},
         "--years 1800:1700: the first year is after the last"},
    };
}

class StudyCoordinatesRefused : public ::testing::TestWithParam<coordinates_refusal> {};

TEST_P(StudyCoordinatesRefused, StatusTwoOneLineAndNoStudyFiles) {
    const coordinates_refusal& c = GetParam();
    scratch_dir data;
    write_study_inputs(data.path(), workload_study(3));
    data.write("grid.txt", c.grid);
    const folder_tree before = read_tree(data.path());
    std::vector<std::string> args = {kListFile, "-o", "study", "--coords", "grid.txt"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    transcript got = run_study(args, data.path());
    EXPECT_TRUE(same_transcript(got, {"", "calver_study: " + c.said + "\n", 2}));
    if (!c.after_the_pass) {
        EXPECT_TRUE(same_tree(read_tree(data.path()), before));
    } else {
        scratch_dir other;
        ASSERT_EQ(run_study({kListFile, "-o", other.file("plain"), "--quiet"}, data.path()).status,
                  1);
        folder_tree plain = read_tree(other.file("plain"));
        erase_study_files(plain);
        EXPECT_TRUE(same_tree(read_tree(data.file("study")), plain));
    }

    // The same coordinates given to a study already made change nothing.
    ASSERT_EQ(run_study({kListFile, "-o", "study", "--quiet"}, data.path()).status, 1);
    const folder_tree made = read_tree(data.path());
    args = {"--collect", "study", "--coords", "grid.txt"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    got = run_study(args, data.path());
    EXPECT_TRUE(same_transcript(got, {"", "calver_study: " + c.said + "\n", 2}));
    EXPECT_TRUE(same_tree(read_tree(data.path()), made));
}

INSTANTIATE_TEST_SUITE_P(Faults, StudyCoordinatesRefused, ::testing::ValuesIn(refusals()),
                         [](const auto& param_info) { return param_info.param.name; });

// Kept coordinates that do not cover a study redone from new run files are
// found once the new records are summarised: they are kept, the study files
// wait, and the message says how to give the places. Records that failed
// (8 and 9 here) need none.
TEST(StudyCoordinates, KeptOnesMustCoverNewInputs) {
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(3));
    data.write("grid.txt", kGrid);
    const std::string dir = out.file("study");
    ASSERT_EQ(
        run_study({kListFile, "-o", dir, "--coords", "grid.txt", "--quiet"}, data.path()).status,
        1);
    write_study_inputs(data.path(), workload_study(7));  // records 1 to 9
    const folder_tree before = read_tree(dir);
    transcript got = run_study({kListFile, "-o", dir, "--force"}, data.path());
    EXPECT_TRUE(same_transcript(
        got,
        {"",
         "calver_study: " + dir +
             "/coordinates.csv has no coordinates for 2 of the study's 7 complete records: 6, 7; "
             "give them with --coords FILE\n",
         2}));
    folder_tree after = read_tree(dir);
    EXPECT_EQ(after.at("coordinates.csv"), before.at("coordinates.csv"));
    for (const char* name : kStudyFiles)
        EXPECT_EQ(after.count(name), 0u) << name;

    // Places for every record finish the study without reading a record again.
    data.write("grid7.txt", std::string(kGrid) + "3 4\n5 6\n");
    scratch_dir plain;
    ASSERT_EQ(run_study({kListFile, "-o", plain.file("study"), "--quiet"}, data.path()).status, 1);
    folder_tree want = read_tree(plain.file("study"));
    got = run_study({"--collect", dir, "--coords", "grid7.txt"}, data.path());
    EXPECT_EQ(got.status, 1) << describe(got);
    after = read_tree(dir);
    for (folder_tree* t : {&after, &want}) {
        erase_study_files(*t);
        t->erase("study.json");
        t->erase("coordinates.csv");
    }
    EXPECT_TRUE(same_tree(after, want));
    EXPECT_EQ(read_tree(dir).count("study_summary.csv"), 1u);
}

}  // namespace
}  // namespace calver::testing
