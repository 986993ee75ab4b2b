// A study must leave, record by record, what the interactive program leaves
// when it is run in the list file's folder and answered with that record: the
// same summary and tables byte for byte, or the same failure. Every
// expectation here comes from running the built calver_summary on the same
// inputs, never from calver_study's own output.

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"
#include "support/text_variants.hpp"

namespace calver::testing {
namespace {

// ---------------------------------------------------------------------------
// The studies.

// Values of the second record in every form a run file may hold them: three
// and four decimals, implied decimals, exponent form, and now and then the
// widest values the extraction table still holds.
std::string varied_field(int record, int group, int mod, int statistic) {
    const long m = study_value(record, group, mod, statistic);
    const std::size_t width = kRunFileWidths[static_cast<std::size_t>(statistic)];
    switch ((group + mod + statistic) % 5) {
        case 1: {  // four decimals: the table rounds them
            const long tenths = m * 10 + (m < 0 ? -1 : 1) * (group % 10);
            char text[48];
            std::snprintf(text, sizeof text, "%s%ld.%04ld", tenths < 0 ? "-" : "",
                          std::labs(tenths) / 10000, std::labs(tenths) % 10000);
            return std::string(text).size() <= width ? std::string(text) : decimal(m);
        }
        case 2:  // three implied decimals
            return std::to_string(m);
        case 3: {
            std::string text = decimal(m) + "E0";
            return text.size() <= width ? text : std::to_string(m);
        }
        case 4:
            if (statistic == 4 && group % 97 == 0) return "-999999";  // -999.999
            if (statistic == 5 && group % 89 == 0) return "9999.999";
            return decimal(m);
        default:
            return decimal(m);
    }
}

// Infinities and NaNs in a few lines of the third record.
std::string special_field(int record, int group, int mod, int statistic) {
    if (statistic == 0 && group % 13 == 0) return "INF";
    if (statistic == 1 && group % 17 == 0) return "NaN";
    if (statistic == 4 && mod == 2 && group % 19 == 0) return "-INF";
    return plain_field(record, group, mod, statistic);
}

std::array<std::string, 6> fields_of(int record, int group, int mod, const field_writer& write) {
    std::array<std::string, 6> fields;
    for (int s = 0; s < 6; ++s)
        fields[static_cast<std::size_t>(s)] = write(record, group, mod, s);
    return fields;
}

std::string line_of(int record, int group, int mod, const field_writer& write) {
    return study_line(integer_field(record, 6), mod, study_year(mod),
                      statistic_columns(fields_of(record, group, mod, write)));
}

// The third record's share in the third file: commas end fields early (the
// fields after one move left), stand in the skipped columns and follow the
// record number; infinities and NaNs stand among the values.
std::string third_record_with_commas(int first_group, int end_group) {
    std::string text;
    for (int g = first_group; g < end_group; ++g) {
        for (int mod : {1, 2}) {
            auto fields = fields_of(3, g, mod, special_field);
            if (mod == 1 && g % 7 == 0) {
                std::string shifted = fields[0] + ",";
                for (std::size_t s = 1; s < 6; ++s)
                    shifted += right(fields[s], kRunFileWidths[s]);
                text += study_line(integer_field(3, 6), mod, study_year(mod), shifted);
            } else if (mod == 2 && g % 11 == 0) {
                text += study_line(integer_field(3, 6), mod, study_year(mod),
                                   statistic_columns(fields), true);
            } else if (mod == 1 && g % 23 == 1) {
                text += study_line("    3,", mod, study_year(mod), statistic_columns(fields));
            } else {
                text += study_line(integer_field(3, 6), mod, study_year(mod),
                                   statistic_columns(fields));
            }
        }
    }
    return text;
}

// A block of one model whose group `bad_group` has `text` in `statistic`.
std::string block_with(int record, int groups, int bad_group, int statistic,
                       const std::string& text) {
    return study_block(record, {1}, 0, groups, [=](int r, int g, int mod, int s) {
        return g == bad_group && s == statistic ? text : plain_field(r, g, mod, s);
    });
}

// Three run files (plain; CR LF and tabs; commas, infinities and no final line
// feed). Records 1 to 3 complete with 2400 groups split over the files; every
// other record fails in its own way.
study_inputs mixed_study() {
    const std::vector<int> one = {1}, two = {1, 2}, three = {1, 2, 3};
    std::string a = "   GPT  run A of the mixed study\n";
    a += study_block(1, one, 0, 800) + study_block(2, three, 0, 800, varied_field) +
         study_block(3, two, 0, 800, special_field);
    a += study_block(4, one, 0, 3);
    a += "\n";  // a blank line: record 0
    a += study_block(5, one, 0, 2);
    a += study_block(6, two, 0, 2) + line_of(6, 2, 101, plain_field) + study_block(6, two, 2, 3);
    a += block_with(7, 3, 1, 3, "  0.1x5");
    // The line after record 8's block is record 9's first line, with a field
    // that is not a number: it fails both records.
    a += study_block(8, one, 0, 3) + block_with(9, 3, 0, 1, "1.2.3");
    a += study_block(10, {0, -3}, 0, 2);
    a += block_with(11, 3, 1, 4, "-1234567");
    // A later block of record 1, which must not be read, ends record 11's.
    a += study_block(1, one, 0, 2, [](int, int, int, int) { return std::string("-0.999"); });
    // Columns 1-6 without a number: every record whose block comes later, or
    // that the file lacks, fails here.
    a +=
        study_line("  ab12", 1, study_year(1), statistic_columns(fields_of(12, 0, 1, plain_field)));
    a += study_block(12, one, 0, 3) + study_block(13, one, 0, 3);

    std::string b = "   GPT  run B of the mixed study\n";
    b += study_block(1, one, 800, 1600) + study_block(2, three, 800, 1600, varied_field) +
         study_block(3, two, 800, 1600, special_field);
    b += study_block(4, one, 0, 2) + study_block(5, one, 2, 4) + study_block(10, {0}, 0, 1) +
         study_block(11, one, 3, 5);

    std::string c = "   GPT  run C of the mixed study\n";
    c += study_block(5, one, 4, 5) + study_block(10, {0}, 1, 2) + study_block(11, one, 5, 6);
    c += study_block(1, one, 1600, 2400) + study_block(2, three, 1600, 2400, varied_field);
    c += third_record_with_commas(1600, 2400);

    return {{"runA.txt", "runB.txt", "runC.txt"},
            {{"runA.txt", a},
             {"runB.txt", with_crlf(with_tabs(b))},
             {"runC.txt", without_final_line_feed(c)}}};
}

// One file named twice in a row: a block in the middle of the file is read
// twice, one that runs to the file's end leaves the file at its end for the
// second open.
study_inputs same_file_twice() {
    std::string d = "   GPT  listed twice\n";
    d += study_block(1, {1}, 0, kStudyGroups / 2) + study_block(2, {1, 2}, 0, 3);
    return {{"d.txt", "d.txt"}, {{"d.txt", d}}};
}

// The list names the first file with a blank before its name.
study_inputs list_line_with_leading_blank() {
    return {{" a.txt", "b.txt"},
            {{"a.txt", "header\n" + block_with(1, 2, 1, 4, "-1234567")},
             {"b.txt", "header\n" + study_block(1, {1}, 2, 3)}}};
}

// Rows cut short. a.txt ends inside CVRE of a row of record 3, whose plain
// value the study's fast reading would otherwise take as a shorter number; in
// b.txt a row of record 4 ends before its statistics, with rows after it; and
// b.txt ends inside the right-justified record number of a line of record 2,
// which lost its digit and reads as record 0, after the block.
study_inputs rows_cut_short() {
    const std::vector<int> one = {1};
    const std::string cut_in_cvre = line_of(3, 2, 1, plain_field).substr(0, 139);
    const std::string cut_before_crsq = line_of(4, 3, 1, plain_field).substr(0, 60);
    const std::string cut_in_gpt = line_of(2, 2400, 1, plain_field).substr(0, 5);
    if (cut_in_gpt != "     ") throw std::logic_error("the record number is not cut to blanks");

    std::string a = "   GPT  run A, cut short\n";
    a += study_block(1, one, 0, 1200) + study_block(4, one, 0, 2) + study_block(2, one, 0, 1200) +
         study_block(3, one, 0, 2) + cut_in_cvre;
    std::string b = "   GPT  run B, cut short\n";
    b += study_block(1, one, 1200, 2400) + study_block(4, one, 2, 3) + cut_before_crsq + "\n" +
         study_block(4, one, 4, 6) + study_block(2, one, 1200, 2400) + cut_in_gpt;
    return {{"a.txt", "b.txt"}, {{"a.txt", a}, {"b.txt", b}}};
}

struct study_case {
    std::string name;
    study_inputs (*inputs)();
    std::string records;  // as --records takes them
    // Per record: empty when it completes, else a part of its hint, to make
    // sure the data fails each record the way it is meant to.
    std::map<int, std::string> kinds;
    // Records the run files hold that the selection leaves out.
    std::set<int> unselected = {};
};

void PrintTo(const study_case& c, std::ostream* os) {
    *os << c.name;
}

const std::string kNoRecordNumber = "do not hold a record number";

std::vector<study_case> study_cases() {
    return {
        // Record 0 (a blank line) is held but cannot be named; 14 is named
        // alone and no file holds it, so it fails as the interactive run does.
        {"mixed",
         mixed_study,
         "1-13,14",
         {{1, ""},
          {2, ""},
          {3, ""},
          {4, "record 4 was not found in runC.txt"},
          {5, "record 5 has 5 complete replicate groups"},
          {6, "has model number 101"},
          {7, "a field of record 7 "},
          // The line that ends its block is record 9's, and the hint says so.
          {8, "a field of record 9 "},
          {9, "a field of record 9 "},
          {10, "record 10 has no line with a model number of 1 or more"},
          {11, "VRE -1234.567 does not fit the 8 columns"},
          {12, kNoRecordNumber},
          {13, kNoRecordNumber},
          {14, kNoRecordNumber}},
         {0}},
        {"same_file_twice",
         same_file_twice,
         "1,2",
         {{1, ""}, {2, "names d.txt again after line 1 read it to its end"}}},
        {"list_line_with_leading_blank",
         list_line_with_leading_blank,
         "1",
         {{1, "does not fit the 8 columns"}}},
        // Record 0 (the blanks that end b.txt) is held but cannot be named.
        {"rows_cut_short",
         rows_cut_short,
         "1-4",
         {{1, ""},
          {2, ""},
          {3, "a.txt line 2406: the row of record 3 ends at column 139, inside its CVRE field"},
          {4, "b.txt line 1203: the row of record 4 ends at column 60, before its CRSQ field"}},
         {0}},
    };
}

// The interactive outcome of every record of a case, checked against the kind
// the data is meant to give it.
expected_study interactive_study(const std::string& folder, const study_case& c) {
    expected_study want;
    want.missing = c.unselected;
    for (const auto& [record, kind] : c.kinds) {
        interactive_outcome outcome = run_interactive(folder, kListFile, record);
        if (kind.empty()) {
            EXPECT_TRUE(outcome.ok()) << "record " << record << ": " << describe(outcome.shown);
        } else {
            EXPECT_NE(outcome.shown.err.find(kind), std::string::npos)
                << "record " << record << " should fail with '" << kind << "'\n"
                << describe(outcome.shown);
        }
        want.records[record] = outcome;
    }
    return want;
}

// What the study folder must hold, .failed/ aside (its layout is the study's
// own business) and study_status.csv aside, which is checked on its own (see
// csv_file_holds).
folder_tree expected_tree(const expected_study& want) {
    folder_tree tree;
    for (const auto& [record, outcome] : want.records) {
        if (!outcome.ok()) continue;
        tree[record_folder(record) + "/"] = "";
        for (const auto& [name, text] : outcome.outputs)
            tree[record_folder(record) + "/" + name] = text;
    }
    tree["study_summary.csv"] = want.summary_csv();
    return tree;
}

// The folder without what the study keeps for itself (the failures, the
// record of its inputs and their index) and without the files derived from its CSV files,
// which the netCDF test checks against them.
folder_tree without_failure_records(folder_tree tree) {
    for (auto it = tree.begin(); it != tree.end();)
        it = it->first.rfind(".failed/", 0) == 0 ? tree.erase(it) : std::next(it);
    tree.erase("study.json");
    tree.erase(kIndexFile);
    tree.erase("study_skill_by_year.csv");
    tree.erase(kNetcdfFile);
    return tree;
}

class StudySameAsInteractive : public ::testing::TestWithParam<study_case> {};

TEST_P(StudySameAsInteractive, EveryRecordAsTheInteractiveRunLeavesIt) {
    const study_case& c = GetParam();
    scratch_dir data, out;
    write_study_inputs(data.path(), c.inputs());
    const std::string dir = out.file("study");

    transcript study = run_study(
        {kListFile, "-o", dir, "--tables", "--records", c.records, "--jobs", "2", "--quiet"},
        data.path());
    expected_study want = interactive_study(data.path(), c);

    EXPECT_EQ(study.status, want.all_ok() ? 0 : 1) << describe(study);
    for (const auto& [record, outcome] : want.records) {
        if (!outcome.ok()) continue;
        std::set<std::string> names;
        for (const auto& [name, text] : outcome.outputs)
            names.insert(name);
        const auto all = record_files_with_tables();
        EXPECT_EQ(names, std::set<std::string>(all.begin(), all.end())) << "record " << record;
    }
    folder_tree got = read_tree(dir);
    EXPECT_EQ(temporary_entries(got), std::vector<std::string>{});
    folder_tree rest = without_failure_records(got);
    rest.erase("study_status.csv");
    EXPECT_TRUE(same_tree(rest, expected_tree(want)));
    EXPECT_TRUE(csv_file_holds(got["study_status.csv"], kStatusHeader, want.status_rows()));
    // The summary once more, so that a difference shows line by line.
    EXPECT_EQ(got["study_summary.csv"], want.summary_csv());

    // Redone from the index the first run kept (reads at its places, not a
    // pass over the files): the same folder.
    transcript again = run_study({kListFile, "-o", dir, "--tables", "--records", c.records,
                                  "--jobs", "2", "--quiet", "--force"},
                                 data.path());
    EXPECT_EQ(again.status, study.status) << describe(again);
    EXPECT_TRUE(same_tree(read_tree(dir), got));
}

INSTANTIATE_TEST_SUITE_P(Studies, StudySameAsInteractive, ::testing::ValuesIn(study_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// The CSV files as a standard CSV reader loads them: Python's csv module.

const char* const kLoadCsv = R"(import csv, os, sys
folder = sys.argv[1]
def load(name):
    with open(os.path.join(folder, name), newline='', encoding='utf-8') as f:
        return list(csv.reader(f, strict=True))
status = load('study_status.csv')
summary = load('study_summary.csv')
for name, rows in (('status', status), ('summary', summary)):
    print(name, len(rows))
    for row in rows:
        print('\x1f'.join(row))
checked = 0
for record, model, year, statistic, median, p05, p95 in summary[1:]:
    with open(os.path.join(folder, 'record_' + record, 'Vorlik_CalVer_Stats_Summary.txt')) as f:
        line = f.read().split('\n')[int(model)]
    s = ['CRSQ', 'CVRE', 'VRSQ', 'VRRQ', 'VRE', 'VCE'].index(statistic)
    shown = [line[6 + 8 * (3 * s + k):14 + 8 * (3 * s + k)].strip() for k in range(3)]
    assert [median, p05, p95] == shown and year == line[:6].strip(), (record, model, statistic)
    checked += 3
print('checked', checked)
)";

// The rows as the script prints them: a count, then the fields of each row
// joined by the unit separator.
std::string dump(const std::string& name, const std::vector<std::string>& header,
                 const csv_rows& rows) {
    auto line = [](const std::vector<std::string>& row) {
        std::string joined;
        for (std::size_t i = 0; i < row.size(); ++i)
            joined += (i == 0 ? "" : "\x1f") + row[i];
        return joined + "\n";
    };
    std::string text = name + " " + std::to_string(rows.size() + 1) + "\n" + line(header);
    for (const auto& row : rows)
        text += line(row);
    return text;
}

TEST(StudyCsv, PythonsCsvModuleLoadsBothFiles) {
    const std::string python = "/usr/bin/python3";
    if (::access(python.c_str(), X_OK) != 0) GTEST_SKIP() << python << " is not installed";
    const study_case c = study_cases().front();
    scratch_dir data, out;
    write_study_inputs(data.path(), c.inputs());
    const std::string dir = out.file("study");
    transcript study = run_study(
        {kListFile, "-o", dir, "--records", c.records, "--jobs", "2", "--quiet"}, data.path());
    ASSERT_EQ(study.status, 1) << describe(study);
    expected_study want = interactive_study(data.path(), c);

    out.write("load_csv.py", kLoadCsv);
    transcript loaded = run_command({python, out.file("load_csv.py"), dir}, out.path(), "", true);
    const csv_rows summary = want.summary_rows();
    const std::string expected = dump("status", kStatusHeader, want.status_rows()) +
                                 dump("summary", kSummaryHeader, summary) + "checked " +
                                 std::to_string(3 * summary.size()) + "\n";
    EXPECT_TRUE(same_transcript(loaded, {expected, "", 0}));
}

// Fields with commas and double quotes, pinned as the file must hold them: a
// failure message always has a comma ("READ(UNIT=9,..."), and one that names
// a run file with double quotes in its name has those too, each doubled.
struct quoted_case {
    std::string name;
    std::string run_file;
    std::string status_csv;
};

void PrintTo(const quoted_case& c, std::ostream* os) {
    *os << c.name;
}

class StudyCsvQuoting : public ::testing::TestWithParam<quoted_case> {};

TEST_P(StudyCsvQuoting, MessagesAreQuotedAsRfc4180Says) {
    const quoted_case& c = GetParam();
    scratch_dir data;
    write_study_inputs(data.path(),
                       {{c.run_file}, {{c.run_file, "header\n" + study_block(1, {1}, 0, 2)}}});
    // Record 7 is named alone and no file holds it: it fails as the
    // interactive run fails, with a message that names the run file.
    transcript study =
        run_study({kListFile, "-o", "study", "--records", "7", "--quiet"}, data.path());
    EXPECT_EQ(study.status, 1) << describe(study);
    EXPECT_EQ(read_tree(data.file("study")).at("study_status.csv"), c.status_csv);

    // csv_file_holds, which the other tests check study_status.csv with,
    // takes exactly this text for the interactive run's message.
    const interactive_outcome seven = run_interactive(data.path(), kListFile, 7);
    EXPECT_TRUE(csv_file_holds(c.status_csv, kStatusHeader,
                               {{"1", "missing", "", ""}, {"7", "failed", "", seven.message()}}));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, StudyCsvQuoting,
    ::testing::Values(
        quoted_case{"comma", "b.txt",
                    "record,status,models,message\n"
                    "1,missing,,\n"
                    "7,failed,,\"calver_summary: record 7 was not found in b.txt (searched to its "
                    "end) | ? calver_summary run-time error | ? Attempt to read past end of file | "
                    "? READ(UNIT=9,...\"\n"},
        quoted_case{"double_quotes", "say \"hi\".txt",
                    "record,status,models,message\n"
                    "1,missing,,\n"
                    "7,failed,,\"calver_summary: record 7 was not found in say \"\"hi\"\".txt "
                    "(searched to its end) | ? calver_summary run-time error | ? Attempt to read "
                    "past end of file | ? READ(UNIT=9,...\"\n"}),
    [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// --collect rebuilds the CSV files of a folder from what it holds.

struct collect_case {
    std::string name;
    study_inputs (*inputs)();
    std::string records;
    int run_status;      // the run: over the records it was asked for
    int collect_status;  // --collect: over every record the run files hold
};

study_inputs three_complete_records() {
    return workload_study(3, false);
}

void PrintTo(const collect_case& c, std::ostream* os) {
    *os << c.name;
}

class StudyCollect : public ::testing::TestWithParam<collect_case> {};

TEST_P(StudyCollect, RebuildsTheCsvFilesTheRunWrote) {
    const collect_case& c = GetParam();
    scratch_dir data, out;
    write_study_inputs(data.path(), c.inputs());
    const std::string dir = out.file("study");
    transcript study =
        run_study({kListFile, "-o", dir, "--records", c.records, "--quiet"}, data.path());
    ASSERT_EQ(study.status, c.run_status) << describe(study);
    const folder_tree written = read_tree(dir);
    std::filesystem::remove(dir + "/study_status.csv");
    std::filesystem::remove(dir + "/study_summary.csv");

    transcript collected = run_study({"--collect", dir}, out.path());
    EXPECT_EQ(collected.status, c.collect_status) << describe(collected);
    EXPECT_TRUE(same_tree(read_tree(dir), written));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, StudyCollect,
    ::testing::Values(collect_case{"every_record_ok", three_complete_records, "all", 0, 0},
                      collect_case{"records_failed", mixed_study, "5-8", 1, 1},
                      collect_case{"some_failed", same_file_twice, "1-2", 1, 1},
                      // The run did all it was asked; the study is not complete.
                      collect_case{"records_missing", same_file_twice, "1", 0, 1}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace calver::testing
