// End-to-end runs of the built program in a scratch folder. Every expected
// console transcript and file is derived here from a small model of the data
// (record, model, year and six statistics per line), never taken from the
// program's own output.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "run_files.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"
#include "support/text_variants.hpp"

namespace calver::testing {
namespace {

constexpr int kReplicates = 2400;

// ---------------------------------------------------------------------------
// Field texts, written from exact values so that no rounding is involved.

// The f8.3 text of the mean of two thousandths values; a mean that falls on a
// half-thousandth is rounded by the program's digit rule, not here, so such
// expectations are written out as literals instead.
std::string f83_mean(long a, long b) {
    if ((a + b) % 2 != 0) throw std::logic_error("mean on a rounding half: state it literally");
    return f83((a + b) / 2);
}

// A value as the upstream program writes it into a run-file field: with a
// decimal point when it fits, otherwise as digits with three implied decimals.
std::string run_file_value(long milli, std::size_t width) {
    std::string with_point = decimal(milli);
    if (with_point.size() <= width) return right(with_point, width);
    std::string implied = std::to_string(milli);
    if (implied.size() > width) throw std::logic_error("value does not fit its run-file field");
    return right(implied, width);
}

std::string cycle(std::string_view seed, std::size_t width) {
    std::string text;
    while (text.size() < width)
        text.push_back(seed[text.size() % seed.size()]);
    return text;
}

// ---------------------------------------------------------------------------
// Run statistics files.

using statistic_values = std::array<long, kStatistics>;  // thousandths

struct data_line {
    int gpt = 0;
    int mod = 0;
    int year = 0;
    statistic_values milli{};
    // How a value stands in the run file; empty for the plain form of milli.
    std::array<std::string, kStatistics> texts{};
};

// Columns the program skips hold arbitrary text; the blank runs at columns
// 13-16 and 41-48 end on a tab stop so that with_tabs can put a tab in for them.
const std::string kSkippedAfterRecord = "  A-1.    q9 +E,7 x  z";  // columns 7-28
const std::string kSkippedAfterYear =
    "|z " + std::string(8, ' ') + cycle("x=0.5;7E2 ab,9 ", 78);  // columns 38-126
const std::string kTrailing = " 12.5 after;";                    // beyond column 171
const std::string kHeader = "   GPT  run   MOD  IFYR  ...  CRSQ  CVRE  VRSQ  VRRQ  VRE  VCE";

std::string run_file_line(const data_line& d) {
    std::string line = integer_field(d.gpt, 6) + kSkippedAfterRecord + integer_field(d.mod, 3) +
                       integer_field(d.year, 6) + kSkippedAfterYear;
    for (int s = 0; s < kStatistics; ++s) {
        const std::string& text = d.texts[s];
        line += text.empty() ? run_file_value(d.milli[s], kRunFileWidths[s])
                             : right(text, kRunFileWidths[s]);
    }
    if (line.size() != 171) throw std::logic_error("run-file line is not 171 columns");
    return line + kTrailing;
}

std::string run_file(const std::vector<data_line>& lines, const std::string& header = kHeader) {
    std::string text = header + "\n";
    for (const data_line& d : lines)
        text += run_file_line(d) + "\n";
    return text;
}

std::vector<data_line> join(std::initializer_list<std::vector<data_line>> parts) {
    std::vector<data_line> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Distinct values per file (seed), group, position and statistic; the fraction
// tells the statistic apart, so a value in the wrong table shows.
long small_value(int seed, int group, int position, int statistic) {
    long whole = (seed * 37 + group * 11 + position) % 900;
    long value = whole * 1000 + statistic * 111 + 5;
    return statistic == 1 || statistic == 3 ? -value : value;
}

data_line small_line(int record, int mod, int seed, int group, int position) {
    data_line d{record, mod, 1900 + 100 * seed + 10 * position + group};
    for (int s = 0; s < kStatistics; ++s)
        d.milli[s] = small_value(seed, group, position, s);
    return d;
}

// `groups` consecutive groups of one record, one line per listed model.
std::vector<data_line> block(int record, const std::vector<int>& mods, int groups, int seed) {
    std::vector<data_line> lines;
    for (int g = 0; g < groups; ++g) {
        for (std::size_t p = 0; p < mods.size(); ++p) {
            lines.push_back(small_line(record, mods[p], seed, g, static_cast<int>(p) + 1));
        }
    }
    return lines;
}

std::vector<int> models_1_to(int n) {
    std::vector<int> mods;
    for (int m = 1; m <= n; ++m)
        mods.push_back(m);
    return mods;
}

// File encodings that must read exactly like the plain one.
std::string plain(const std::string& text) {
    return text;
}

std::string every_encoding(const std::string& text) {
    return without_final_line_feed(with_crlf(with_tabs(text)));
}

// ---------------------------------------------------------------------------
// Replicate data whose percentiles are known in closed form.

// Group g's rank among groups 0 to 2399: each of 1 to 2400 exactly once, in an
// order set by `factor` (prime to 2400).
int permuted(int group, int factor) {
    return (group * factor + 5) % kReplicates + 1;
}

struct series {
    std::function<long(int group)> value;  // thousandths, groups 0 to 2399
    std::array<std::string, 3> results;    // median, 5th, 95th percentile as f8.3
};

// Sorted ascending, the values sit at positions 1 to 2400; the median is the
// mean of positions 1200 and 1201, the percentiles are positions 119 and 2280.
series permutation(long base, long step, int factor) {
    auto at = [=](int position) {
        return step > 0 ? base + step * position : base + step * (kReplicates + 1 - position);
    };
    return {[=](int g) { return base + step * permuted(g, factor); },
            {f83_mean(at(1200), at(1201)), f83(at(119)), f83(at(2280))}};
}

series constant(long value) {
    return {[=](int) { return value; }, {f83(value), f83(value), f83(value)}};
}

// 1200 values up to `low` and 1200 from `high` on, so the median is their mean.
series split(long low, long high, const std::string& median, int factor) {
    return {[=](int g) {
                int k = permuted(g, factor);
                return k <= 1200 ? low - 2 * (1200 - k) : high + 2 * (k - 1201);
            },
            {median, f83(low - 2 * (1200 - 119)), f83(high + 2 * (2280 - 1201))}};
}

struct model {
    int year;
    std::array<series, kStatistics> statistics;
};

const std::vector<model>& summary_models() {
    static const std::vector<model> models = {
        // The numbers 1 to 2400 in CRSQ: median 1200.5, 5th 119, 95th 2280.
        {1901,
         {series{[](int g) { return 1000L * permuted(g, 7); },
                 {"1200.500", " 119.000", "2280.000"}},
          permutation(-1000, 2, 11), permutation(500, -4, 13), permutation(-500000, 400, 17),
          permutation(100000, 10, 19), permutation(-300000, 250, 23)}},
        // Constants, some filling their fields to the last column.
        {1750,
         {constant(875), constant(-12500), constant(0), constant(999999), constant(-999999),
          constant(9999999)}},
        // Medians on a rounding half: 0.0625 shows 0.063, 100.0625 shows 100.062
        // and 10.0625 shows 10.063 (the digits come from the scaled value).
        {2010,
         {split(0, 125, "   0.063", 29), split(100000, 100125, " 100.062", 31),
          split(10000, 10125, "  10.063", 37), split(-125, 0, "  -0.063", 41),
          split(-2000, 2000, "   0.000", 43), split(5000, 5250, "   5.125", 47)}},
    };
    return models;
}

// Groups beyond the first 2400 hold values far below all others: were they
// read, every percentile would move.
constexpr long kBeyondReplicates = -900000;

std::vector<data_line> replicate_lines(int first_group, int end_group) {
    const auto& models = summary_models();
    std::vector<data_line> lines;
    for (int g = first_group; g < end_group; ++g) {
        for (std::size_t m = 0; m < models.size(); ++m) {
            data_line d{kTestRecord, static_cast<int>(m) + 1, models[m].year};
            for (int s = 0; s < kStatistics; ++s) {
                d.milli[s] = g < kReplicates ? models[m].statistics[s].value(g) : kBeyondReplicates;
            }
            lines.push_back(d);
        }
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Expected outputs.

struct named_file {
    std::string name;
    std::string text;
};

struct scenario {
    std::vector<named_file> run_files;
    std::vector<std::string> list;  // list-file lines; the run-file names when empty
    std::vector<data_line> rows;    // the extraction table's rows, in order
    std::string (*encode)(const std::string&) = plain;

    std::vector<std::string> list_lines() const {
        if (!list.empty()) return list;
        std::vector<std::string> names;
        for (const auto& f : run_files)
            names.push_back(f.name);
        return names;
    }
};

struct outcome {
    transcript console;
    std::map<std::string, std::string> files;  // every file the run leaves besides its inputs
};

// Column j of a group is its j-th row, whatever the MOD field says; an
// incomplete last group is dropped; the year row comes from the first group.
std::string statistic_table(const std::vector<data_line>& rows, int nmods, int statistic) {
    std::size_t groups = rows.size() / static_cast<std::size_t>(nmods);
    std::string text;
    for (std::size_t g = 0; g < groups; ++g) {
        if (g == 0) {
            for (int j = 0; j < nmods; ++j)
                text += integer_field(rows[j].year, 8);
            text += "\n";
        }
        for (int j = 0; j < nmods; ++j)
            text += f83(rows[g * nmods + j].milli[statistic]);
        text += "\n";
    }
    return text;
}

// The year each model shows in the summary: that of the last row that stood at
// its position in a group, the rows of a dropped last group included.
std::vector<int> final_years(const std::vector<data_line>& rows, int nmods) {
    std::vector<int> years(static_cast<std::size_t>(nmods), 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        years[i % nmods] = rows[i].year;
    return years;
}

std::string summary_header() {
    std::string text = right("MOD", 6);
    for (const auto& name : kStatisticNames) {
        for (const char* suffix : {"MD", "05", "95"})
            text += right(name + suffix, 8);
    }
    return text + "\n";
}

std::string console_label(int statistic) {
    return left(kStatisticNames[statistic] + ":", 6);
}

const std::string kEndOfFileOnTable = own_failure(kPastEndOfFile, "READ(UNIT=9");

// A run that gets through the extraction (at least one model): it completes
// with 2400 complete groups or more, and otherwise ends on the first
// per-statistic table read back.
outcome expected_outcome(const scenario& sc, const std::vector<model>* models = nullptr) {
    outcome want;
    int nmods = model_count(sc.rows);
    if (nmods == 0) throw std::logic_error("a run without models ends in the extraction");
    want.files[kExtractionTable] = extraction_table(sc.rows);
    for (int s = 0; s < kStatistics; ++s) {
        want.files[kStatisticTables[s]] = statistic_table(sc.rows, nmods, s);
    }

    std::string out = opening_dialogue(sc.list_lines());
    for (const auto& name : sc.list_lines())
        out += opened_line(name);
    out += model_count_line(kTestRecord, nmods);

    const std::size_t groups = sc.rows.size() / static_cast<std::size_t>(nmods);
    if (groups < kReplicates) {
        want.console = {
            out + kPressReturn,
            too_few_groups_hint(kTestRecord, static_cast<long>(groups)) + kEndOfFileOnTable, 255};
        return want;
    }
    if (models == nullptr || models->size() != static_cast<std::size_t>(nmods)) {
        throw std::logic_error("a complete run needs the results of every model");
    }
    std::vector<int> years = final_years(sc.rows, nmods);
    std::string summary = summary_header();
    for (int s = 0; s < kStatistics; ++s) {
        for (int m = 0; m < nmods; ++m) {
            const auto& r = (*models)[m].statistics[s].results;
            out += console_label(s) + integer_field(years[m], 6) + r[0] + r[1] + r[2] + "\n";
        }
    }
    for (int m = 0; m < nmods; ++m) {
        summary += integer_field(years[m], 6);
        for (int s = 0; s < kStatistics; ++s) {
            for (const auto& r : (*models)[m].statistics[s].results)
                summary += r;
        }
        summary += "\n";
    }
    want.files[kSummaryFile] = summary;
    want.console = {out + kPauseLine, "", 0};
    return want;
}

// ---------------------------------------------------------------------------
// Running and comparing.

std::string visible(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// Whole-text comparison that names the first differing line.
::testing::AssertionResult same_text(const std::string& what, const std::string& expected,
                                     const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t at = 0, line = 1;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) {
        if (expected[at] == '\n') ++line;
        ++at;
    }
    auto line_around = [&](const std::string& text) {
        std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
        begin = begin == std::string::npos || at == 0 ? 0 : begin + 1;
        std::size_t end = text.find('\n', at);
        return "[" + visible(text.substr(begin, end == std::string::npos ? end : end - begin)) +
               "]";
    };
    return ::testing::AssertionFailure()
           << what << " differs at line " << line << " (byte " << at << "; expected "
           << expected.size() << " bytes, got " << actual.size() << ")\n  expected "
           << line_around(expected) << "\n  actual   " << line_around(actual);
}

std::set<std::string> folder_contents(const scratch_dir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void write_inputs(const scratch_dir& dir, const scenario& sc) {
    std::string list;
    for (const auto& name : sc.list_lines())
        list += name + "\n";
    dir.write(kListFile, sc.encode(list));
    for (const auto& f : sc.run_files)
        dir.write(f.name, sc.encode(f.text));
}

// Runs the program in `dir` on the scenario's inputs and compares the whole
// transcript and every file in the folder afterwards.
void expect_run_in(const scratch_dir& dir, const scenario& sc, const outcome& want,
                   const std::string& answers = kAnswers) {
    write_inputs(dir, sc);
    std::set<std::string> inputs = folder_contents(dir);

    transcript got = run_program(CALVER_SUMMARY_EXE, dir.path(), answers);
    SCOPED_TRACE(describe(got).substr(0, 4000));
    EXPECT_TRUE(same_text("stdout", want.console.out, got.out));
    EXPECT_TRUE(same_text("stderr", want.console.err, got.err));
    EXPECT_EQ(want.console.status, got.status);

    std::set<std::string> expected_names = inputs;
    for (const auto& [name, text] : want.files) {
        expected_names.insert(name);
        if (!dir.exists(name)) {
            ADD_FAILURE() << name << " was not written";
            continue;
        }
        EXPECT_TRUE(same_text(name, text, dir.read(name)));
    }
    EXPECT_EQ(expected_names, folder_contents(dir));
}

void expect_run(const scenario& sc, const outcome& want, const std::string& answers = kAnswers) {
    scratch_dir dir;
    expect_run_in(dir, sc, want, answers);
}

// ---------------------------------------------------------------------------
// Extraction and per-statistic tables. These runs hold fewer than 2400 groups,
// so each ends reading back the CRSQ table, after every table is written.

struct extraction_case {
    std::string name;
    scenario sc;
};

void PrintTo(const extraction_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<extraction_case> extraction_cases() {
    std::vector<extraction_case> cases;

    {  // Rows of the first file, then of the second; 12 rows make 4 groups.
        auto a = block(kTestRecord, {1, 2, 3}, 2, 2), b = block(kTestRecord, {1, 2, 3}, 2, 4);
        scenario sc{{{"runA.txt",
                      run_file(join({block(6, {1, 2, 3}, 1, 1), a, block(8, {1, 2, 3}, 1, 3)}))},
                     {"runB.txt", run_file(join({b, block(9, {1, 2, 3}, 1, 5)}))}},
                    {},
                    join({a, b})};
        cases.push_back({"two_files_of_models_1_to_3", sc});
        sc.encode = with_crlf;
        cases.push_back({"crlf_line_ends", sc});
        sc.encode = with_tabs;
        cases.push_back({"tabs_in_skipped_columns", sc});
        sc.encode = without_final_line_feed;
        cases.push_back({"last_line_without_line_feed", sc});
        sc.encode = every_encoding;
        cases.push_back({"crlf_tabs_and_no_final_line_feed", sc});
    }
    {  // Only the first unbroken block counts; the next file is read normally.
        auto first = block(kTestRecord, {1, 2, 3}, 2, 1),
             later = block(kTestRecord, {1, 2, 3}, 1, 2);
        auto b = block(kTestRecord, {1, 2, 3}, 1, 3);
        cases.push_back({"later_lines_of_the_record_are_not_extracted",
                         {{{"runA.txt", run_file(join({block(5, {1, 2, 3}, 1, 4), first,
                                                       block(8, {1, 2}, 1, 5), later}))},
                           {"runB.txt", run_file(join({b, block(8, {1}, 1, 6)}))}},
                          {},
                          join({first, b})}});
    }
    {  // The first file ends inside its block; the second is still read.
        auto a = block(kTestRecord, {1, 2, 3}, 2, 1), b = block(kTestRecord, {1, 2, 3}, 1, 2);
        cases.push_back({"block_running_to_the_end_of_the_file",
                         {{{"runA.txt", run_file(join({block(6, {1, 2, 3}, 2, 3), a}))},
                           {"runB.txt", run_file(join({block(6, {1, 2, 3}, 1, 4), b,
                                                       block(8, {1, 2, 3}, 1, 5)}))}},
                          {},
                          join({a, b})}});
    }
    {  // The header is skipped even when it starts with the record number.
        auto a = block(kTestRecord, {1, 2, 3}, 2, 1);
        cases.push_back({"header_starting_with_the_record_number",
                         {{{"runA.txt", run_file(join({block(5, {1, 2, 3}, 1, 2), a}),
                                                 "     7 header of record 7 and MOD 999 IFYR 12")}},
                          {},
                          a}});
    }
    {  // Column 1 holds the model read first (MOD 2), not MOD 1.
        auto a = block(kTestRecord, {2, 1, 3}, 3, 1);
        cases.push_back({"models_listed_as_2_1_3", {{{"runA.txt", run_file(a)}}, {}, a}});
    }
    {  // 7 rows with 3 models: the seventh row is an incomplete group, dropped.
        auto a = join({block(kTestRecord, {1, 2, 3}, 2, 1), {small_line(kTestRecord, 1, 2, 0, 1)}});
        cases.push_back({"incomplete_last_group",
                         {{{"runA.txt", run_file(join({a, block(9, {1, 2, 3}, 1, 3)}))}}, {}, a}});
    }
    {  // Fewer rows than models: every table is created empty, without a year row.
        auto a = block(kTestRecord, {3, 1}, 1, 1);
        cases.push_back({"fewer_rows_than_models", {{{"runA.txt", run_file(a)}}, {}, a}});
    }
    {  // 100 models, the most a row holds: year and replicate rows of 800 columns.
        auto a = block(kTestRecord, models_1_to(100), 2, 1);
        cases.push_back({"hundred_models", {{{"runA.txt", run_file(a)}}, {}, a}});
    }
    {  // Values without a decimal point take 3 implied decimals; exponents,
        // blanks inside a field and empty fields read as numbers.
        std::vector<data_line> a = {
            {kTestRecord,
             1,
             1990,
             {1234, 150, 150000, 1200, -5, 25000},
             {"   1234", "  1.5E-1", "  1.5E2", "   12E2", "      -5", "  +2.5d1"}},
            {kTestRecord,
             2,
             1991,
             {123, -12500, 0, 25, 500, 45},
             {"  1 2 3", "-1.25E+1", "       ", "  2.5-2", "      .5", "    45e0"}},
            {kTestRecord,
             3,
             1992,
             {150, -1500, 15000, -500, 2400000, 1000},
             {" 1.5E-1", "- 1.5   ", "1.5D+01", "   -0.5", " 2400000", "      1."}},
        };
        cases.push_back({"values_without_point_and_in_exponent_form",
                         {{{"runA.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 1)}))}}, {}, a}});
    }
    {  // Short lines that are not rows of the record. A line ends the block by
        // its record number whatever its length: another record's line cut
        // before its statistics (the record's line after it is not read), and
        // one cut inside a right-justified record number, which lost its digit
        // and reads as blanks (record 0).
        auto a = block(kTestRecord, {1, 2, 3}, 1, 1), b = block(kTestRecord, {1, 2, 3}, 1, 2);
        const std::string other = run_file_line(small_line(8, 1, 1, 1, 1)).substr(0, 60);
        const std::string later = run_file_line(small_line(kTestRecord, 1, 1, 2, 1));
        cases.push_back(
            {"short_line_of_another_record_ends_the_block",
             {{{"runA.txt", run_file(a) + other + "\n" + later + "\n"}, {"runB.txt", run_file(b)}},
              {},
              join({a, b})}});
        const std::string row = run_file_line(small_line(kTestRecord, 2, 1, 2, 1));
        if (row.substr(0, 6) != "     7") throw std::logic_error("record columns not as cut");
        cases.push_back({"record_columns_cut_to_blanks_end_the_block",
                         {{{"runA.txt", run_file(a) + row.substr(0, 5)}, {"runB.txt", run_file(b)}},
                          {},
                          join({a, b})}});
    }
    {  // A row that ends exactly at VCE's last column holds every field whole,
        // and so does one whose fields a comma moved left, ending before it.
        auto a = block(kTestRecord, {1, 2, 3}, 1, 1);
        const data_line whole = small_line(kTestRecord, 1, 1, 1, 1);
        const data_line moved{kTestRecord, 2, 1950, {1500, -250, 500, 750, 2000, -3000}};
        const std::string moved_row =
            run_file_line(moved).substr(0, 126) + "1.5," + "  -0.250  0.500  0.750   2.000  -3.000";
        if (moved_row.size() != 168) throw std::logic_error("VCE does not end at column 168");
        auto b = join({block(kTestRecord, {3}, 1, 2), block(kTestRecord, {1, 2, 3}, 1, 3)});
        cases.push_back({"rows_ending_at_their_last_field",
                         {{{"runA.txt", run_file(a) + run_file_line(whole).substr(0, 171)},
                           {"runB.txt", kHeader + "\n" + moved_row + "\n" +
                                            run_file(b).substr(kHeader.size() + 1)}},
                          {},
                          join({a, {whole, moved}, b})}});
    }
    return cases;
}

class RunExtractionTest : public ::testing::TestWithParam<extraction_case> {};

TEST_P(RunExtractionTest, WritesTheTablesAndEndsOnTheFirstTableReadBack) {
    const scenario& sc = GetParam().sc;
    expect_run(sc, expected_outcome(sc));
}

INSTANTIATE_TEST_SUITE_P(RunCases, RunExtractionTest, ::testing::ValuesIn(extraction_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// Complete runs: 2400 replicates are reduced to the median and percentiles.

struct summary_case {
    std::string name;
    scenario (*build)();
};

void PrintTo(const summary_case& c, std::ostream* os) {
    *os << c.name;
}

scenario two_files_of_1200_groups() {
    auto a = replicate_lines(0, 1200), b = replicate_lines(1200, kReplicates);
    return {{{"runA.txt", run_file(join({block(6, {1, 2, 3}, 2, 1), a, block(8, {1, 2}, 1, 2)}))},
             {"runB.txt", run_file(b)}},
            {},
            join({a, b})};
}

// The 100 groups after the first 2400 are written to the tables but not read.
scenario one_file_of_2500_groups() {
    auto a = replicate_lines(0, 2500);
    return {{{"runA.txt", run_file(a)}}, {}, a};
}

// The dropped row still leaves its year for model 1 in the summary, while the
// tables' year rows keep that of the first group.
scenario incomplete_group_after_2400() {
    data_line dropped{kTestRecord, 1, 2099, {1, 2, 3, 4, 5, 6}};
    auto a = join({replicate_lines(0, kReplicates), {dropped}});
    return {{{"runA.txt", run_file(a)}}, {}, a};
}

// One group short: the CRSQ table ends before its 2400th row.
scenario one_file_of_2399_groups() {
    auto a = replicate_lines(0, kReplicates - 1);
    return {{{"runA.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 1)}))}}, {}, a};
}

class RunSummaryTest : public ::testing::TestWithParam<summary_case> {};

TEST_P(RunSummaryTest, ReducesTheFirst2400Replicates) {
    scenario sc = GetParam().build();
    expect_run(sc, expected_outcome(sc, &summary_models()));
}

INSTANTIATE_TEST_SUITE_P(
    RunCases, RunSummaryTest,
    ::testing::Values(summary_case{"two_files_of_1200_groups", two_files_of_1200_groups},
                      summary_case{"one_file_of_2500_groups", one_file_of_2500_groups},
                      summary_case{"incomplete_group_after_2400", incomplete_group_after_2400},
                      summary_case{"one_file_of_2399_groups", one_file_of_2399_groups}),
    [](const auto& param_info) { return param_info.param.name; });

// Answers piped without the RETURN for the closing pause: everything is written
// by then, so the end of the input acknowledges the pause and the run ends
// well, the console and every file as after a typed RETURN.
TEST(RunEnd, InputEndingAtThePauseEndsWellWithEveryFileComplete) {
    const std::string answers = kListFile + "\n" + std::to_string(kTestRecord) + "\n";
    for (scenario (*build)() : {one_file_of_2500_groups, two_files_of_1200_groups}) {
        scenario sc = build();
        outcome want = expected_outcome(sc, &summary_models());
        ASSERT_EQ(want.console.status, 0);
        expect_run(sc, want, answers);
    }
}

// ---------------------------------------------------------------------------
// Runs that end during the extraction: the table keeps the rows written before
// the failure and no per-statistic table is made. The hint names the cause:
// line numbers count from each run file's header, as the files are built here.

// The run-file line after the header and `before` data lines.
long line_after(std::size_t before) {
    return 1 + static_cast<long>(before) + 1;
}

// The error stream of a run, given the current folder as the program finds it.
using error_stream = std::function<std::string(const std::string& folder)>;

error_stream shown(const std::string& err) {
    return [err](const std::string&) { return err; };
}

struct failure_case {
    std::string name;
    scenario sc;
    std::vector<std::string> opened;  // files reported opened before the failure
    bool model_count_shown;
    error_stream err;
};

void PrintTo(const failure_case& c, std::ostream* os) {
    *os << c.name;
}

// A run-file line of `d` whose record columns hold `columns` instead.
std::string line_with_record_columns(const data_line& d, const std::string& columns) {
    return run_file_line(d).replace(0, 6, columns) + "\n";
}

std::vector<failure_case> failure_cases() {
    std::vector<failure_case> cases;
    const std::string end_of_run_file = own_failure(kPastEndOfFile, "READ(UNIT=9");
    const std::string bad_field = own_failure(kIllegalCharacter, "READ(UNIT=9");
    // An upstream program writes a number too wide for its field as asterisks.
    const std::string overflowed_record = "******", overflowed_statistic = "*******";
    {
        auto a = block(kTestRecord, {1, 2, 3}, 1, 1);
        cases.push_back({"missing_run_file",
                         {{{"runA.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 2)}))}},
                          {"runA.txt", "missing.txt"},
                          a},
                         {"runA.txt"},
                         false,
                         [](const std::string& folder) {
                             return run_file_not_opened_hint("missing.txt", 2, folder) +
                                    system_failure("No such file or directory: missing.txt",
                                                   "OPEN(UNIT=9");
                         }});
    }
    {
        auto a = block(kTestRecord, {1, 2}, 1, 1);
        auto too_many =
            join({a, {small_line(kTestRecord, 101, 1, 0, 3)}, block(kTestRecord, {3}, 1, 2)});
        cases.push_back(
            {"model_number_above_100",
             {{{"runA.txt", run_file(too_many)}, {"runB.txt", run_file(a)}}, {}, a},
             {"runA.txt"},
             false,
             shown(model_above_limit_hint(kTestRecord, "runA.txt", line_after(a.size()), 101) +
                   own_failure(model_above_limit(101, kTestRecord), "READ(UNIT=9"))});
    }
    const std::string no_models =
        no_model_lines_hint(kTestRecord) + own_failure(no_model_rows(kTestRecord), "READ(UNIT=8");
    cases.push_back(
        {"empty_list_file",
         {{}, {}, {}},
         {},
         true,
         shown(empty_list_hint() + own_failure(no_model_rows(kTestRecord), "READ(UNIT=8"))});
    {  // A MOD of 0 or below is copied but never raises the model count.
        auto a = block(kTestRecord, {0, -5}, 2, 1);
        cases.push_back({"models_numbered_0_and_below",
                         {{{"runA.txt", run_file(a)}}, {}, a},
                         {"runA.txt"},
                         true,
                         shown(no_models)});
    }
    {  // The hint names the file that lacks the record, not the first one.
        auto a = block(kTestRecord, {1, 2, 3}, 2, 1);
        cases.push_back(
            {"record_not_found_in_the_second_file",
             {{{"calver_run_01.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 2)}))},
               {"calver_run_02.txt",
                run_file(join(
                    {block(6, {1, 2, 3}, 2, 3), block(8, {1, 2, 3}, 2, 4), block(9, {1}, 1, 5)}))}},
              {},
              a},
             {"calver_run_01.txt", "calver_run_02.txt"},
             false,
             shown(record_not_found_hint(kTestRecord, "calver_run_02.txt") + end_of_run_file)});
    }
    {
        auto a = block(kTestRecord, {1, 2, 3}, 1, 1);
        cases.push_back(
            {"empty_run_file",
             {{{"runA.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 2)}))}, {"empty.txt", ""}},
              {},
              a},
             {"runA.txt", "empty.txt"},
             false,
             shown(empty_run_file_hint("empty.txt") + end_of_run_file)});
    }
    {  // Found while scanning the second file for the record.
        auto a = block(kTestRecord, {1, 2, 3}, 1, 1), before = block(6, {1, 2, 3}, 2, 2);
        cases.push_back(
            {"record_columns_not_a_number",
             {{{"runA.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 4)}))},
               {"runB.txt", run_file(before) +
                                line_with_record_columns(small_line(kTestRecord, 1, 3, 0, 1),
                                                         overflowed_record) +
                                run_file_line(small_line(kTestRecord, 2, 3, 0, 2)) + "\n"}},
              {},
              a},
             {"runA.txt", "runB.txt"},
             false,
             shown(no_record_number_hint("runB.txt", line_after(before.size()), overflowed_record) +
                   own_failure(kIllegalCharacter, "READ(UNIT=INTERNAL"))});
    }
    {  // VRRQ of the block's fifth line; the four lines before it are copied.
        auto before = block(5, {1, 2, 3}, 1, 3), a = block(kTestRecord, {1, 2, 3}, 2, 1);
        a[4].texts[3] = overflowed_statistic;
        cases.push_back(
            {"bad_field_in_the_block",
             {{{"runA.txt", run_file(join({before, a}))}},
              {},
              std::vector<data_line>(a.begin(), a.begin() + 4)},
             {"runA.txt"},
             false,
             shown(bad_block_field_hint(kTestRecord, "runA.txt", line_after(before.size() + 4)) +
                   bad_field)});
    }
    {
        auto a = block(kTestRecord, {1, 2, 3}, 1, 1);
        cases.push_back({"blank_list_line",
                         {{{"runA.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 2)}))},
                           {"runB.txt", run_file(a)}},
                          {"runA.txt", "", "runB.txt"},
                          a},
                         {"runA.txt"},
                         false,
                         shown(blank_list_line_hint(2) +
                               own_failure("Bad file specification", "OPEN(UNIT=9"))});
    }
    {  // The file exists under its whole name, but a name holds 80 characters.
        const std::string long_name =
            "calver_run_statistics_" + std::string(60, 'x') + "_2400_replicates.txt";
        auto a = block(kTestRecord, {1, 2, 3}, 1, 1);
        cases.push_back(
            {"run_file_name_longer_than_80",
             {{{"runA.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 2)}))},
               {long_name, run_file(a)}},
              {"runA.txt", long_name},
              a},
             {"runA.txt"},
             false,
             shown(run_file_name_cut_hint(2, long_name.substr(0, kNameColumns)) +
                   system_failure("No such file or directory: " + long_name.substr(0, kNameColumns),
                                  "OPEN(UNIT=9"))});
    }
    {  // The first listing's block runs to the file's end, where the file stays
        // open: the second listing reads nothing. The file is not empty, and the
        // hint must not send the user looking for a fault in it.
        auto a = block(kTestRecord, {1, 2, 3}, 2, 1);
        cases.push_back({"same_run_file_listed_twice",
                         {{{"runA.txt", run_file(join({block(6, {1, 2, 3}, 1, 2), a}))}},
                          {"runA.txt", "runA.txt"},
                          a},
                         {"runA.txt", "runA.txt"},
                         false,
                         shown(listed_again_hint(2, "runA.txt", 1) + end_of_run_file)});
    }
    {  // The line after the block is read whole to see whose it is. When its
        // record columns are what does not read, the hint must say so, as the
        // scan's does, not point at the MOD, IFYR and statistic fields.
        auto a = block(kTestRecord, {1, 2, 3}, 2, 1);
        cases.push_back(
            {"record_columns_not_a_number_after_the_block",
             {{{"runA.txt", run_file(a) + line_with_record_columns(small_line(8, 1, 2, 0, 1),
                                                                   overflowed_record)}},
              {},
              a},
             {"runA.txt"},
             false,
             shown(no_record_number_hint("runA.txt", line_after(a.size()), overflowed_record) +
                   bad_field)});
    }
    {  // The same for a bad field of the next record's line: it is record 8's,
        // and the hint must not send the user to record 7.
        auto a = block(kTestRecord, {1, 2, 3}, 2, 1), next = block(8, {1, 2, 3}, 1, 2);
        next[0].texts[3] = overflowed_statistic;
        cases.push_back(
            {"bad_field_on_the_next_records_line",
             {{{"runA.txt", run_file(join({a, next}))}}, {}, a},
             {"runA.txt"},
             false,
             shown(bad_block_field_hint(8, "runA.txt", line_after(a.size())) + bad_field)});
    }
    return cases;
}

class RunFailureTest : public ::testing::TestWithParam<failure_case> {};

TEST_P(RunFailureTest, EndsBeforeThePerStatisticTables) {
    const failure_case& c = GetParam();
    scratch_dir dir;
    outcome want;
    want.files[kExtractionTable] = extraction_table(c.sc.rows);
    std::string out = opening_dialogue(c.sc.list_lines());
    for (const auto& name : c.opened)
        out += opened_line(name);
    if (c.model_count_shown) out += model_count_line(kTestRecord, model_count(c.sc.rows));
    want.console = {out + kPressReturn, c.err(folder_as_shown(dir.path())), 255};
    expect_run_in(dir, c.sc, want);
}

INSTANTIATE_TEST_SUITE_P(RunCases, RunFailureTest, ::testing::ValuesIn(failure_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// A row of the record's block that ends inside one of its fields, or before
// one (a run file not written to its end), fails as an illegal character in
// that field fails: the same console, the same three lines and status, the
// same extraction table and nothing else on disk. Only the hint differs: it
// names the line's last column and the field the line ends inside or before.

struct cut_case {
    std::string name;
    std::string row;  // the row whole, without its line end
    long end;         // the columns the cut keeps
    // The field the hint names, and the columns the layout would take it from
    // had the line gone on; no field: the row fails on an illegal character
    // before the cut, as the hint then says.
    std::string field;
    long first = 0, last = 0;
    bool first_of_block = false;  // no row of the record before it
    std::string after = "";       // the lines after the cut row; none: it ends the file
};

void PrintTo(const cut_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<cut_case> cut_cases() {
    const std::string row = run_file_line(small_line(kTestRecord, 2, 1, 1, 2));
    const std::string next_rows = "\n" + run_file_line(small_line(kTestRecord, 3, 1, 1, 3)) + "\n";
    // Record columns with blanks after the number, which therefore survives a
    // cut inside them.
    const std::string left_record = std::string(row).replace(0, 6, "  7   ");
    // A comma closes CRSQ at column 130 and moves every later statistic left
    // by three columns: VCE then stands in columns 161-168.
    const std::string moved = row.substr(0, 126) + "1.5," + row.substr(133, 38);
    // Model number 999 is above the limit, which the cut comes before.
    const std::string model_999 = std::string(row).replace(28, 3, "999");
    // MOD holds an illegal character, which comes before the cut.
    const std::string bad_model = std::string(row).replace(28, 3, " x2");
    return {
        {"inside_gpt", left_record, 4, "GPT", 1, 6},
        {"at_the_end_of_gpt", row, 6, "MOD", 29, 31},
        {"in_the_skipped_columns_before_mod", row, 20, "MOD", 29, 31},
        {"inside_mod", row, 30, "MOD", 29, 31},
        {"at_the_end_of_mod", row, 31, "IFYR", 32, 37},
        {"inside_ifyr", row, 33, "IFYR", 32, 37},
        {"at_the_end_of_ifyr", row, 37, "CRSQ", 127, 133},
        {"before_the_statistics", row, 100, "CRSQ", 127, 133},
        {"at_the_column_before_the_statistics", row, 126, "CRSQ", 127, 133},
        {"inside_crsq", row, 130, "CRSQ", 127, 133},
        {"at_the_end_of_crsq", row, 133, "CVRE", 134, 141},
        {"inside_cvre", row, 139, "CVRE", 134, 141},
        {"inside_vrsq", row, 145, "VRSQ", 142, 148},
        {"at_the_first_column_of_vrrq", row, 149, "VRRQ", 149, 155},
        {"inside_vre", row, 160, "VRE", 156, 163},
        {"one_column_short_of_a_whole_row", row, 170, "VCE", 164, 171},
        {"inside_vce_moved_by_a_comma", moved, 165, "VCE", 161, 168},
        {"at_the_end_of_vre_moved_by_a_comma", moved, 160, "VCE", 161, 168},
        {"first_row_of_the_block", row, 150, "VRRQ", 149, 155, true},
        {"rows_after_it", row, 100, "CRSQ", 127, 133, false, next_rows},
        {"model_above_the_limit", model_999, 140, "CVRE", 134, 141},
        {"illegal_character_before_the_cut", bad_model, 140, ""},
    };
}

// Every file in the folder but `except`, by name.
std::map<std::string, std::string> files_but(const scratch_dir& dir, const std::string& except) {
    std::map<std::string, std::string> files;
    for (const std::string& name : folder_contents(dir)) {
        if (name != except) files[name] = dir.read(name);
    }
    return files;
}

// The error stream without its first line, the hint.
std::string after_hint(const std::string& err) {
    const std::size_t end = err.find('\n');
    return end == std::string::npos ? std::string() : err.substr(end + 1);
}

class RunCutRowTest : public ::testing::TestWithParam<cut_case> {};

TEST_P(RunCutRowTest, FailsAsAnIllegalCharacterInTheFieldWould) {
    const cut_case& c = GetParam();
    const auto before = block(5, {1, 2, 3}, 1, 3);
    const auto rows = c.first_of_block
                          ? std::vector<data_line>{}
                          : std::vector<data_line>{small_line(kTestRecord, 1, 1, 1, 1)};
    const std::string head = run_file(join({before, rows}));
    const scenario cut{
        {{"runA.txt", head + c.row.substr(0, static_cast<std::size_t>(c.end)) + c.after},
         {"runB.txt", run_file(block(kTestRecord, {1, 2, 3}, 1, 2))}},
        {},
        rows};
    const long line = line_after(before.size() + rows.size());

    scratch_dir dir;
    outcome want;
    want.files[kExtractionTable] = extraction_table(rows);
    want.console = {opening_dialogue(cut.list_lines()) + opened_line("runA.txt") + kPressReturn,
                    (c.field.empty() ? bad_block_field_hint(kTestRecord, "runA.txt", line)
                                     : row_cut_short_hint(kTestRecord, "runA.txt", line, c.end,
                                                          c.field, c.first, c.last)) +
                        own_failure(kIllegalCharacter, "READ(UNIT=9"),
                    255};
    expect_run_in(dir, cut, want);

    // The row whole, with an illegal character in the last column of the field
    // the line ends inside or before (the one it holds already, if none).
    std::string bad = c.row;
    if (!c.field.empty()) bad[static_cast<std::size_t>(c.last - 1)] = 'x';
    scenario twin = cut;
    twin.run_files[0].text = head + bad + c.after;
    scratch_dir twin_dir;
    write_inputs(twin_dir, twin);
    const transcript got = run_program(CALVER_SUMMARY_EXE, twin_dir.path(), kAnswers);
    SCOPED_TRACE(describe(got));
    EXPECT_TRUE(same_text("stdout", want.console.out, got.out));
    EXPECT_TRUE(
        same_text("stderr after the hint", after_hint(want.console.err), after_hint(got.err)));
    EXPECT_EQ(want.console.status, got.status);
    EXPECT_EQ(files_but(dir, "runA.txt"), files_but(twin_dir, "runA.txt"));
}

INSTANTIATE_TEST_SUITE_P(RunCases, RunCutRowTest, ::testing::ValuesIn(cut_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// The hint in full, as a user reads it.
TEST(RunCutRow, HintNamesTheFileLineColumnAndField) {
    EXPECT_EQ(row_cut_short_hint(7, "run_b.txt", 4802, 139, "CVRE", 134, 141),
              "calver_summary: run_b.txt line 4802: the row of record 7 ends at column 139, "
              "inside its CVRE field (columns 134-141); the line is cut short, as when the file "
              "was not written to its end\n");
    EXPECT_EQ(row_cut_short_hint(7, "run_b.txt", 12, 133, "CVRE", 134, 141),
              "calver_summary: run_b.txt line 12: the row of record 7 ends at column 133, "
              "before its CVRE field (columns 134-141); the line is cut short, as when the file "
              "was not written to its end\n");
}

// ---------------------------------------------------------------------------
// A value the extraction table's f8.3 columns cannot show is written there as
// asterisks. The first pass over the table ends on the first of them in table
// order, with the rows of the groups before it in the CRSQ table; the hint
// names the value and where it came from.

struct too_wide_case {
    std::string name;
    scenario sc;
    std::string file;  // the run file of the first row holding a value too wide
    long line;         // and that row's line there
};

void PrintTo(const too_wide_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<too_wide_case> too_wide_cases() {
    std::vector<too_wide_case> cases;
    {  // VRE of the third group's second line in the second file, in every
        // encoding: the line count is the file's lines however they end.
        auto a = block(kTestRecord, {1, 2, 3}, 2, 1), before = block(6, {1, 2, 3}, 1, 3);
        auto b = block(kTestRecord, {1, 2, 3}, 3, 4);
        b[7].milli[4] = -1234567;
        scenario sc{{{"runA.txt", run_file(join({a, block(8, {1, 2, 3}, 1, 2)}))},
                     {"runB.txt", run_file(join({before, b}))}},
                    {},
                    join({a, b}),
                    every_encoding};
        cases.push_back({"vre_in_the_second_file", sc, "runB.txt", line_after(before.size() + 7)});
    }
    {  // Three values too wide: the hint names the first column of the first row.
        auto a = block(kTestRecord, {1, 2}, 3, 1);
        a[3].milli[1] = -1234567;
        a[3].milli[5] = 12345678;
        a[4].milli[0] = 15000000;
        a[4].texts[0] = "1.5E4";
        cases.push_back({"first_in_table_order",
                         {{{"runA.txt", run_file(a)}}, {}, a},
                         "runA.txt",
                         line_after(3)});
    }
    return cases;
}

class RunValueTooWideTest : public ::testing::TestWithParam<too_wide_case> {};

TEST_P(RunValueTooWideTest, EndsTheFirstPassOnTheFirstValueTooWide) {
    const too_wide_case& c = GetParam();
    const std::vector<data_line>& rows = c.sc.rows;
    std::size_t row = rows.size();
    int statistic = 0;
    for (std::size_t r = 0; r < rows.size() && row == rows.size(); ++r) {
        for (int s = 0; s < kStatistics && row == rows.size(); ++s) {
            if (f83(rows[r].milli[s]) == std::string(8, '*')) {
                row = r;
                statistic = s;
            }
        }
    }
    ASSERT_LT(row, rows.size()) << "no value too wide in the case";
    const int nmods = model_count(rows);
    const std::size_t before =
        row / static_cast<std::size_t>(nmods) * static_cast<std::size_t>(nmods);

    outcome want;
    want.files[kExtractionTable] = extraction_table(rows);
    want.files[kStatisticTables[0]] = statistic_table(
        std::vector<data_line>(rows.begin(), rows.begin() + static_cast<long>(before)), nmods, 0);
    std::string out = opening_dialogue(c.sc.list_lines());
    for (const auto& name : c.sc.list_lines())
        out += opened_line(name);
    out += model_count_line(kTestRecord, nmods) + kPressReturn;
    want.console = {out,
                    value_too_wide_hint(kTestRecord, c.file, c.line, statistic,
                                        decimal(rows[row].milli[statistic])) +
                        own_failure(kIllegalCharacter, "READ(UNIT=8"),
                    255};
    expect_run(c.sc, want);
}

INSTANTIATE_TEST_SUITE_P(RunCases, RunValueTooWideTest, ::testing::ValuesIn(too_wide_cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// ---------------------------------------------------------------------------
// A run file that does not open: a relative name is looked up in the current
// folder, not the list file's, and the hint names that folder as the program
// finds it, every link resolved; an absolute name needs no folder.

TEST(RunFileNotOpened, HintNamesTheFolderOnlyForARelativeName) {
    scratch_dir dir;
    ASSERT_EQ(::mkdir(dir.file("lists").c_str(), 0755), 0);
    ASSERT_EQ(::symlink(dir.path().c_str(), dir.file("link").c_str()), 0);
    const std::string folder = folder_as_shown(dir.path());
    const std::string absolute = folder + "/lists/missing.txt";
    ASSERT_LE(absolute.size(), kNameColumns);
    // Beside the list file, where a relative name is not looked for.
    dir.write("lists/runA.txt", run_file(block(kTestRecord, {1, 2, 3}, 1, 1)));

    struct row {
        std::string what;
        std::string run_in;  // the folder the program runs in
        std::string list;    // as typed, from the scratch folder
        std::string table;   // the extraction table, beside the list
        std::string run_name;
        std::string shown_folder;
    };
    const std::vector<row> rows = {
        {"relative name beside the list file", dir.path(), "lists/runs.txt", "lists/runs_out.txt",
         "runA.txt", folder},
        {"absolute name", dir.path(), kListFile, kExtractionTable, absolute, ""},
        {"current folder reached through a link", dir.file("link"), kListFile, kExtractionTable,
         "missing.txt", folder},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        dir.write(r.list, r.run_name + "\n");
        transcript got = run_program(CALVER_SUMMARY_EXE, r.run_in, r.list + "\n7\n\n");
        transcript want{
            opening_dialogue({r.run_name}) + kPressReturn,
            run_file_not_opened_hint(r.run_name, 1, r.shown_folder) +
                system_failure("No such file or directory: " + r.run_name, "OPEN(UNIT=9"),
            255};
        EXPECT_TRUE(same_transcript(got, want));
        EXPECT_EQ(dir.read(r.table), kExtractionTableHeader);
    }
}

}  // namespace
}  // namespace calver::testing
