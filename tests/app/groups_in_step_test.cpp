// The per-statistic tables take a row's model from its place in its group of
// nmods rows. A run whose rows drift out of step with the first group (a line
// missing from a block, a file ending inside a group, files listing their
// models in different orders) must fail before any per-statistic table is
// opened, naming the run file and line of the first row out of step; rows
// that stay in step, whatever order the first group sets, must give the
// complete summary. Every expected transcript and file is written here from a
// model of the data, never taken from the program's own output.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_files.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

constexpr int kReplicates = 2400;

// ---------------------------------------------------------------------------
// Run files.

struct data_line {
    int gpt = 0;
    int mod = 0;
    int year = 0;
    std::array<long, kStatistics> milli{};  // thousandths
};

// Group g's value of a model and statistic: one apart per statistic, rising
// by 0.002 per group, so that sorted by value the groups stand in order and
// every median, the mean of two neighbours, is a whole thousandth.
long value_of(int mod, int statistic, int group) {
    return (100L * mod + 10L * statistic) * 1000L + 2L * group;
}

data_line line_of(int record, int mod, int group, int year = 0) {
    data_line d{record, mod, year == 0 ? 1900 + 10 * mod : year, {}};
    for (int s = 0; s < kStatistics; ++s)
        d.milli[static_cast<std::size_t>(s)] = value_of(mod, s, group);
    return d;
}

// Groups first_group .. end_group-1 of `record`, one line per model of `mods`.
std::vector<data_line> groups(int record, const std::vector<int>& mods, int first_group,
                              int end_group) {
    std::vector<data_line> lines;
    for (int g = first_group; g < end_group; ++g)
        for (int mod : mods)
            lines.push_back(line_of(record, mod, g));
    return lines;
}

std::vector<data_line> join(std::initializer_list<std::vector<data_line>> parts) {
    std::vector<data_line> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<data_line> without(std::vector<data_line> lines, std::size_t index) {
    lines.erase(lines.begin() + static_cast<long>(index));
    return lines;
}

// A value as a run file holds it: with a point when it fits its field, else
// as digits with three implied decimals.
std::string field_text(long milli, std::size_t width) {
    const std::string with_point = decimal(milli);
    if (with_point.size() <= width) return right(with_point, width);
    const std::string implied = std::to_string(milli);
    if (implied.size() > width) throw std::logic_error("value does not fit its run-file field");
    return right(implied, width);
}

// Columns 1-6 the record, 29-31 MOD, 32-37 IFYR, 127-171 the statistics; the
// columns between hold filler the program skips.
std::string run_file_line(const data_line& d) {
    std::string line = integer_field(d.gpt, 6) + "  skipped; filler  x  " +
                       integer_field(d.mod, 3) + integer_field(d.year, 6) + std::string(89, '.');
    for (std::size_t s = 0; s < kStatistics; ++s)
        line += field_text(d.milli[s], kRunFileWidths[s]);
    if (line.size() != 171) throw std::logic_error("run-file line is not 171 columns");
    return line + " tail\n";
}

const std::string kHeader = "   GPT  run  MOD  IFYR  statistics";

std::string run_file(const std::vector<data_line>& lines) {
    std::string text = kHeader + "\n";
    for (const data_line& d : lines)
        text += run_file_line(d);
    return text;
}

// The run-file line after the header and `before` data lines.
long line_after(std::size_t before) {
    return 1 + static_cast<long>(before) + 1;
}

// ---------------------------------------------------------------------------
// Expected texts.

const std::string kAnyCause =
    "every replicate group must list the models in the order of the first group: a line may be "
    "missing or extra, a file may end inside a group before the next file, or the files may list "
    "their models in different orders";

std::string file_ends_inside_group(const std::string& previous, long rows_over, long nmods,
                                   const std::string& file) {
    return previous + " ends " + std::to_string(rows_over) + (rows_over == 1 ? " row" : " rows") +
           " into a replicate group of " + std::to_string(nmods) + " rows, so " + file +
           " starts out of step";
}

std::string file_order_differs(const std::string& file) {
    return file +
           " starts a new replicate group but lists its models in a different order from the "
           "files before it, or a line of that group is missing or extra";
}

std::string out_of_step_hint(const std::string& file, long line, long found, long expected,
                             const std::string& cause) {
    return hint_line("record " + std::to_string(kTestRecord) + ", " + file + " line " +
                     std::to_string(line) + ": model " + std::to_string(found) +
                     " where the first group has model " + std::to_string(expected) +
                     " at that place; " + cause);
}

// `table_line` counts the extraction table's header as line 1.
std::string out_of_step_message(long found, long table_line, long expected) {
    return "Model number " + std::to_string(found) + " of record " + std::to_string(kTestRecord) +
           " on line " + std::to_string(table_line) +
           " of the extraction table is out of step with the first group, which has model " +
           std::to_string(expected) + " there";
}

// ---------------------------------------------------------------------------
// Running and comparing.

struct named_file {
    std::string name;
    std::string text;
};

std::vector<std::string> names_of(const std::vector<named_file>& files) {
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(f.name);
    return names;
}

// What a previous run left in the folder: tables and a summary that a run
// failing before the tables must leave as they are.
std::map<std::string, std::string> previous_run_files() {
    std::map<std::string, std::string> files;
    for (const auto& table : kStatisticTables)
        files[table] = "left by a previous run: " + table + "\n    1900\n   1.000\n";
    files[kSummaryFile] = "left by a previous run: the summary\n";
    return files;
}

std::set<std::string> folder_contents(const scratch_dir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Whole-text comparison that names the first differing line.
::testing::AssertionResult same_text(const std::string& what, const std::string& want,
                                     const std::string& got) {
    if (want == got) return ::testing::AssertionSuccess();
    std::size_t at = 0, line = 1;
    while (at < want.size() && at < got.size() && want[at] == got[at]) {
        if (want[at] == '\n') ++line;
        ++at;
    }
    auto line_at = [at](const std::string& text) {
        std::size_t begin = at == 0 ? 0 : text.rfind('\n', at - 1);
        begin = begin == std::string::npos || at == 0 ? 0 : begin + 1;
        return "[" + text.substr(begin, text.find('\n', at) - begin) + "]";
    };
    return ::testing::AssertionFailure()
           << what << " differs at line " << line << " (wanted " << want.size() << " bytes, got "
           << got.size() << ")\n  wanted " << line_at(want) << "\n  got    " << line_at(got);
}

// Runs the program in a folder holding the run files, their list and a
// previous run's outputs, and compares the whole transcript and every file
// the folder holds afterwards.
void expect_run(const std::vector<named_file>& run_files, const transcript& want,
                const std::map<std::string, std::string>& outputs) {
    scratch_dir dir;
    std::string list;
    for (const auto& f : run_files) {
        dir.write(f.name, f.text);
        list += f.name + "\n";
    }
    dir.write(kListFile, list);
    for (const auto& [name, text] : previous_run_files())
        dir.write(name, text);

    transcript got = run_program(CALVER_SUMMARY_EXE, dir.path(), kAnswers);
    EXPECT_TRUE(same_transcript(got, want));

    std::set<std::string> names = {kListFile};
    for (const auto& f : run_files)
        names.insert(f.name);
    for (const auto& [name, text] : outputs) {
        names.insert(name);
        if (!dir.exists(name)) {
            ADD_FAILURE() << name << " is missing";
            continue;
        }
        EXPECT_TRUE(same_text(name, text, dir.read(name)));
    }
    EXPECT_EQ(folder_contents(dir), names);
}

std::string console_before_the_tables(const std::vector<named_file>& run_files, int nmods) {
    std::string out = opening_dialogue(names_of(run_files));
    for (const auto& f : run_files)
        out += opened_line(f.name);
    return out + model_count_line(kTestRecord, nmods);
}

// ---------------------------------------------------------------------------
// Rows out of step: the run ends after the model count, before any
// per-statistic table; the extraction table is complete and the previous
// run's tables and summary stay as they were.

struct out_of_step_case {
    std::string name;
    std::vector<named_file> run_files;
    std::vector<data_line> rows;  // the extraction table's, in order
    std::string hint;
    std::string message;
};

void PrintTo(const out_of_step_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<out_of_step_case> out_of_step_cases() {
    std::vector<out_of_step_case> cases;
    {  // Model 2's line of the second group is gone: its place holds model 3.
        auto before = groups(6, {1, 2, 3}, 0, 2);
        auto a = without(groups(kTestRecord, {1, 2, 3}, 0, 3), 4);
        auto b = groups(kTestRecord, {1, 2, 3}, 3, 4);
        cases.push_back(
            {"line_missing_inside_a_block",
             {{"runA.txt", run_file(join({before, a, groups(8, {1, 2, 3}, 0, 1)}))},
              {"runB.txt", run_file(b)}},
             join({a, b}),
             out_of_step_hint("runA.txt", line_after(before.size() + 4), 3, 2, kAnyCause),
             out_of_step_message(3, 6, 2)});
    }
    {  // runA.txt stops after models 1 and 2 of its third group; runB.txt
        // starts a whole group where model 3 should close that one.
        auto a = groups(kTestRecord, {1, 2, 3}, 0, 2);
        a.push_back(line_of(kTestRecord, 1, 2));
        a.push_back(line_of(kTestRecord, 2, 2));
        auto before = groups(5, {1, 2, 3}, 0, 1);
        auto b = groups(kTestRecord, {1, 2, 3}, 3, 5);
        cases.push_back({"file_ending_inside_a_group",
                         {{"runA.txt", run_file(join({a, groups(8, {1, 2, 3}, 0, 1)}))},
                          {"runB.txt", run_file(join({before, b}))}},
                         join({a, b}),
                         out_of_step_hint("runB.txt", line_after(before.size()), 1, 3,
                                          file_ends_inside_group("runA.txt", 2, 3, "runB.txt")),
                         out_of_step_message(1, 10, 3)});
    }
    {  // A group split over runA.txt and runB.txt in step is fine; runB.txt
        // then ends one row into a group, which runC.txt does not continue.
        auto a = join({groups(kTestRecord, {1, 2, 3}, 0, 1), {line_of(kTestRecord, 1, 1)}});
        auto b = join({groups(kTestRecord, {2, 3}, 1, 2),
                       groups(kTestRecord, {1, 2, 3}, 2, 3),
                       {line_of(kTestRecord, 1, 3)}});
        auto c = groups(kTestRecord, {1, 2, 3}, 4, 5);
        cases.push_back(
            {"group_split_in_step_then_a_file_ending_inside_one",
             {{"runA.txt", run_file(a)}, {"runB.txt", run_file(b)}, {"runC.txt", run_file(c)}},
             join({a, b, c}),
             out_of_step_hint("runC.txt", line_after(0), 1, 2,
                              file_ends_inside_group("runB.txt", 1, 3, "runC.txt")),
             out_of_step_message(1, 12, 2)});
    }
    {  // runB.txt starts on a whole group but lists models 1, 3, 2.
        auto a = groups(kTestRecord, {1, 2, 3}, 0, 2), b = groups(kTestRecord, {1, 3, 2}, 2, 4);
        cases.push_back(
            {"second_file_listing_its_models_in_another_order",
             {{"runA.txt", run_file(a)}, {"runB.txt", run_file(b)}},
             join({a, b}),
             out_of_step_hint("runB.txt", line_after(1), 3, 2, file_order_differs("runB.txt")),
             out_of_step_message(3, 9, 2)});
    }
    {  // Blocks of models 1 to 3, then 1 to 5: nmods is 5, and the first
        // group is models 1, 2, 3, 1, 2.
        auto a = groups(kTestRecord, {1, 2, 3}, 0, 1),
             b = groups(kTestRecord, {1, 2, 3, 4, 5}, 1, 3);
        cases.push_back({"files_listing_different_models",
                         {{"runA.txt", run_file(join({a, groups(8, {1, 2, 3}, 0, 1)}))},
                          {"runB.txt", run_file(b)}},
                         join({a, b}),
                         out_of_step_hint("runB.txt", line_after(2), 3, 1, kAnyCause),
                         out_of_step_message(3, 7, 1)});
    }
    {  // The first row holds a value the table shows as asterisks, whose read
        // would fail the first table; the rows out of step fail the run first.
        auto a = without(groups(kTestRecord, {1, 2}, 0, 3), 4);
        a[0].milli[1] = 12345678;
        cases.push_back({"out_of_step_before_a_value_too_wide",
                         {{"runA.txt", run_file(a)}},
                         a,
                         out_of_step_hint("runA.txt", line_after(4), 2, 1, kAnyCause),
                         out_of_step_message(2, 6, 1)});
    }
    return cases;
}

class GroupsOutOfStep : public ::testing::TestWithParam<out_of_step_case> {};

TEST_P(GroupsOutOfStep, FailBeforeAnyPerStatisticTable) {
    const out_of_step_case& c = GetParam();
    std::map<std::string, std::string> outputs = previous_run_files();
    outputs[kExtractionTable] = extraction_table(c.rows);
    const transcript want{
        console_before_the_tables(c.run_files, model_count(c.rows)) + kPressReturn,
        c.hint + own_failure(c.message, "READ(UNIT=8"), 255};
    expect_run(c.run_files, want, outputs);
}

INSTANTIATE_TEST_SUITE_P(GroupsInStep, GroupsOutOfStep, ::testing::ValuesIn(out_of_step_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// Rows in step: complete runs, every output as without the check.

// The per-statistic table: a row of the first group's years, then one row per
// complete group, column j from the group's j-th row.
std::string statistic_table(const std::vector<data_line>& rows, int nmods, std::size_t statistic) {
    const std::size_t n = static_cast<std::size_t>(nmods), complete = rows.size() / n;
    std::string text;
    for (std::size_t j = 0; j < n; ++j)
        text += integer_field(rows[j].year, 8);
    text += "\n";
    for (std::size_t g = 0; g < complete; ++g) {
        for (std::size_t j = 0; j < n; ++j)
            text += f83(rows[g * n + j].milli[statistic]);
        text += "\n";
    }
    return text;
}

// Sorted ascending, the median is the mean of positions 1200 and 1201 (from
// 1), the 5th and 95th percentiles are positions 119 and 2280.
std::array<std::string, 3> percentiles(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    const long sum = values[1199] + values[1200];
    if (sum % 2 != 0) throw std::logic_error("median on a rounding half");
    return {f83(sum / 2), f83(values[118]), f83(values[2279])};
}

transcript complete_run(const std::vector<named_file>& run_files,
                        const std::vector<data_line>& rows,
                        std::map<std::string, std::string>& outputs) {
    const int nmods = model_count(rows);
    const std::size_t n = static_cast<std::size_t>(nmods);
    outputs[kExtractionTable] = extraction_table(rows);
    for (std::size_t s = 0; s < kStatistics; ++s)
        outputs[kStatisticTables[s]] = statistic_table(rows, nmods, s);

    // A model's year is that of the last row at its place, a dropped last
    // group's included; its values are those of the first 2400 groups.
    std::vector<int> years(n);
    for (std::size_t i = 0; i < rows.size(); ++i)
        years[i % n] = rows[i].year;
    std::vector<std::array<std::array<std::string, 3>, kStatistics>> results(n);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t s = 0; s < kStatistics; ++s) {
            std::vector<long> values;
            for (std::size_t g = 0; g < kReplicates; ++g)
                values.push_back(rows[g * n + j].milli[s]);
            results[j][s] = percentiles(values);
        }
    }

    std::string out = console_before_the_tables(run_files, nmods);
    for (std::size_t s = 0; s < kStatistics; ++s)
        for (std::size_t j = 0; j < n; ++j)
            out += left(kStatisticNames[s] + ":", 6) + integer_field(years[j], 6) +
                   results[j][s][0] + results[j][s][1] + results[j][s][2] + "\n";
    std::string summary = right("MOD", 6);
    for (const auto& name : kStatisticNames)
        for (const char* suffix : {"MD", "05", "95"})
            summary += right(name + suffix, 8);
    summary += "\n";
    for (std::size_t j = 0; j < n; ++j) {
        summary += integer_field(years[j], 6);
        for (std::size_t s = 0; s < kStatistics; ++s)
            summary += results[j][s][0] + results[j][s][1] + results[j][s][2];
        summary += "\n";
    }
    outputs[kSummaryFile] = summary;
    return {out + kPauseLine, "", 0};
}

struct in_step_case {
    std::string name;
    std::vector<named_file> run_files;
    std::vector<data_line> rows;
};

void PrintTo(const in_step_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<in_step_case> in_step_cases() {
    std::vector<in_step_case> cases;
    {  // Column 1 is model 2, as every group lists it first.
        auto a = groups(kTestRecord, {2, 1, 3}, 0, 1200);
        auto b = groups(kTestRecord, {2, 1, 3}, 1200, kReplicates);
        cases.push_back({"models_2_1_3_in_every_group",
                         {{"runA.txt", run_file(join({groups(6, {1, 2, 3}, 0, 1), a}))},
                          {"runB.txt", run_file(join({b, groups(8, {3, 2, 1}, 0, 1)}))}},
                         join({a, b})});
    }
    {  // The last group stops after models 1 and 2, with years of their own,
        // which the summary shows.
        auto a = join({groups(kTestRecord, {1, 2, 3}, 0, kReplicates),
                       {line_of(kTestRecord, 1, kReplicates, 2001)},
                       {line_of(kTestRecord, 2, kReplicates, 2002)}});
        cases.push_back({"incomplete_last_group_that_agrees", {{"runA.txt", run_file(a)}}, a});
    }
    {  // Group 1200 starts with model 1 in runA.txt and ends in runB.txt.
        auto a = join({groups(kTestRecord, {1, 2, 3}, 0, 1200), {line_of(kTestRecord, 1, 1200)}});
        auto b = join({groups(kTestRecord, {2, 3}, 1200, 1201),
                       groups(kTestRecord, {1, 2, 3}, 1201, kReplicates)});
        cases.push_back({"group_split_over_two_files",
                         {{"runA.txt", run_file(a)}, {"runB.txt", run_file(b)}},
                         join({a, b})});
    }
    return cases;
}

class GroupsInStepRun : public ::testing::TestWithParam<in_step_case> {};

TEST_P(GroupsInStepRun, CompletesTheSummary) {
    const in_step_case& c = GetParam();
    std::map<std::string, std::string> outputs;
    const transcript want = complete_run(c.run_files, c.rows, outputs);
    expect_run(c.run_files, want, outputs);
}

INSTANTIATE_TEST_SUITE_P(GroupsInStep, GroupsInStepRun, ::testing::ValuesIn(in_step_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace calver::testing
