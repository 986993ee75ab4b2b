// Run files and answers that no upstream program should write: NUL bytes,
// binary garbage, megabyte lines, a file that is only a header, numbers too
// large or negative for their fields, non-ASCII bytes. Each run either gives
// the right result or ends the documented way; the whole console, the failure
// lines, the status and the extraction table are checked.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

const std::string kPressReturn = "Press RETURN to quit the program.";
const std::string kTableHeader =
    "   GPT   MOD   IFYR    CRSQ    CVRE    VRSQ    VRRQ     VRE     VCE\n";

std::string padded(const std::string& name) {
    return name.size() >= 80 ? name.substr(0, 80) : name + std::string(80 - name.size(), ' ');
}

std::string integer(long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%*ld", width, value);
    std::string s = text;
    return static_cast<int>(s.size()) > width ? std::string(static_cast<std::size_t>(width), '*')
                                              : s;
}

// The console up to the typed record number, for a list of one run file.
std::string dialogue(const std::string& run_name) {
    return "\n Vorlik calver stats list file" + std::string(14, ' ') + "==>   1  " +
           padded(run_name) + "\n\n Vorlik calver stats files to be read in:     1\n" +
           "\n Enter the record to process" + std::string(16, ' ') + "==> ";
}

std::string opened(const std::string& run_name) {
    return " Vorlik calver stats file opened: " + padded(run_name) + "\n";
}

std::string model_count(long record, int nmods) {
    return "\n For record " + integer(record, 3) + ":  nmods = " + integer(nmods, 3) + "\n";
}

std::string failure(const std::string& header, const std::string& message,
                    const std::string& where) {
    return "? " + header + "\n? " + message + "\n? " + where + ",...\n";
}
const std::string kOwn = "calver_summary run-time error";
const std::string kEndOfFile = "Attempt to read past end of file";
const std::string kIllegal = "Illegal character in numeric input";

// A run-file line from its pieces: record and model and year fields as typed,
// filler for the skipped columns, and the six statistic fields as typed.
std::string raw_line(const std::string& gpt6, const std::string& mod3, const std::string& year6,
                     const std::string& filler_a, const std::string& filler_b,
                     const std::string& stats45, const std::string& tail = "") {
    return gpt6 + filler_a + mod3 + year6 + filler_b + stats45 + tail + "\n";
}
const std::string kFillerA(22, '-');
const std::string kFillerB(89, '-');
// 1.5, -0.25, 0.5, 0.75, 2, -3 in their 7, 8, 7, 7, 8, 8 columns.
const std::string kStats = "  1.500  -0.250  0.500  0.750   2.000  -3.000";
const std::string kStatsRow = "   1.500  -0.250   0.500   0.750   2.000  -3.000";

std::string table_row(long gpt, long mod, long year, const std::string& stats = kStatsRow) {
    return integer(gpt, 6) + integer(mod, 6) + integer(year, 7) + stats + "\n";
}

struct hostile_case {
    const char* name;
    std::string run_name;
    std::string run_contents;
    std::string record;  // as typed
    std::string out_after_dialogue;
    std::string err;
    std::string table;  // the extraction table afterwards
};

std::vector<hostile_case> cases() {
    const std::string nul(1, '\0');
    std::string garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 131 + 17) % 251));
    std::string megabyte(1 << 20, 'M');
    std::string binary_filler = nul + "\xff\xfe\x01\x7f" + std::string(17, '\x80');
    // 22 bytes, as many columns as the field it fills.
    std::string utf8_filler =
        std::string("donn\xc3\xa9") + "es \xe2\x96\xb2 \xce\xbb" + std::string(7, '.');

    std::vector<hostile_case> v;
    v.push_back({"only_a_header", "run.txt", "just a header line\n", "7",
                 opened("run.txt") + kPressReturn, failure(kOwn, kEndOfFile, "READ(UNIT=9"),
                 kTableHeader});
    v.push_back({"empty_file", "run.txt", "", "7", opened("run.txt") + kPressReturn,
                 failure(kOwn, kEndOfFile, "READ(UNIT=9"), kTableHeader});
    v.push_back({"nul_bytes_in_the_record_columns", "run.txt",
                 "header\n" + nul + nul + "   7" + kFillerA + "\n", "7",
                 opened("run.txt") + kPressReturn, failure(kOwn, kIllegal, "READ(UNIT=INTERNAL"),
                 kTableHeader});
    v.push_back({"binary_garbage", "run.txt", "header\n" + garbage, "7",
                 opened("run.txt") + kPressReturn, failure(kOwn, kIllegal, "READ(UNIT=INTERNAL"),
                 kTableHeader});
    v.push_back(
        {"nul_and_binary_bytes_in_skipped_columns", "run.txt",
         std::string("he\0der\n", 7) +
             raw_line("     7", "  1", "  1750", binary_filler, std::string(89, '\0'), kStats,
                      nul + "\xff") +
             raw_line("     7", "  2", "  1760", binary_filler, std::string(89, '\x1b'), kStats) +
             raw_line("     8", "  1", "  1750", binary_filler, kFillerB, kStats),
         "7", opened("run.txt") + model_count(7, 2) + kPressReturn,
         failure(kOwn, kEndOfFile, "READ(UNIT=9"),
         kTableHeader + table_row(7, 1, 1750) + table_row(7, 2, 1760)});
    v.push_back({"megabyte_lines_before_and_inside_the_block", "run.txt",
                 "header " + megabyte + "\n     1" + megabyte + "\n" +
                     raw_line("     7", "  1", "  1750", kFillerA, kFillerB, kStats, megabyte) +
                     raw_line("     7", "  2", "  1760", kFillerA, kFillerB + megabyte, kStats),
                 "7", opened("run.txt") + kPressReturn, failure(kOwn, kIllegal, "READ(UNIT=9"),
                 kTableHeader + table_row(7, 1, 1750)});
    v.push_back({"record_number_of_ten_digits", "run.txt", run_file(3), "1234567890",
                 opened("run.txt") + kPressReturn, failure(kOwn, kEndOfFile, "READ(UNIT=9"),
                 kTableHeader});
    v.push_back({"negative_record_and_year", "run.txt",
                 "h\n" + raw_line("    -7", "  1", "-99999", kFillerA, kFillerB, kStats) +
                     raw_line("    -7", "  2", "999999", kFillerA, kFillerB, kStats),
                 "-7", opened("run.txt") + model_count(-7, 2) + kPressReturn,
                 failure(kOwn, kEndOfFile, "READ(UNIT=9"),
                 kTableHeader + table_row(-7, 1, -99999) + table_row(-7, 2, 999999)});
    v.push_back({"model_number_too_large", "run.txt",
                 "h\n" + raw_line("     7", "  1", "  1750", kFillerA, kFillerB, kStats) +
                     raw_line("     7", "999", "  1760", kFillerA, kFillerB, kStats),
                 "7", opened("run.txt") + kPressReturn,
                 failure(kOwn, "Model number 999 of record 7 is above the limit of 100 models",
                         "READ(UNIT=9"),
                 kTableHeader + table_row(7, 1, 1750)});
    v.push_back({"negative_model_numbers_only", "run.txt",
                 "h\n" + raw_line("     7", " -1", "  1750", kFillerA, kFillerB, kStats), "7",
                 opened("run.txt") + model_count(7, 0) + kPressReturn,
                 failure(kOwn, "No model rows were found for record 7", "READ(UNIT=8"),
                 kTableHeader + table_row(7, -1, 1750)});
    // A value too wide for the table's f8.3 column is written as asterisks,
    // which the next phase cannot read back.
    v.push_back(
        {"statistic_too_large_for_the_table", "run.txt",
         "h\n" + raw_line("     7", "  1", "  1750", kFillerA, kFillerB,
                          " 9.9E30  -0.250  0.500  0.750   2.000  -3.000"),
         "7", opened("run.txt") + model_count(7, 1) + kPressReturn,
         failure(kOwn, kIllegal, "READ(UNIT=8"),
         kTableHeader + table_row(7, 1, 1750, "********  -0.250   0.500   0.750   2.000  -3.000")});
    v.push_back(
        {"infinities_and_not_a_number", "run.txt",
         "h\n" + raw_line("     7", "  1", "  1750", kFillerA, kFillerB,
                          "   -INF     INF    NaN  0.750   2.000  -3.000"),
         "7", opened("run.txt") + model_count(7, 1) + kPressReturn,
         failure(kOwn, kEndOfFile, "READ(UNIT=9"),
         kTableHeader + table_row(7, 1, 1750, "    -INF     INF     NaN   0.750   2.000  -3.000")});
    v.push_back({"non_ascii_bytes_in_names_and_skipped_columns",
                 "donn\xc3\xa9"
                 "es \xe2\x96\xb2.txt",
                 "\xe2\x96\xb2\n" + raw_line("     7", "  1", "  1750", utf8_filler, kFillerB,
                                             kStats, " \xce\xbb"),
                 "7",
                 opened("donn\xc3\xa9"
                        "es \xe2\x96\xb2.txt") +
                     model_count(7, 1) + kPressReturn,
                 failure(kOwn, kEndOfFile, "READ(UNIT=9"), kTableHeader + table_row(7, 1, 1750)});
    return v;
}

void PrintTo(const hostile_case& c, std::ostream* os) {
    *os << c.name;
}

class HostileInput : public ::testing::TestWithParam<hostile_case> {};

TEST_P(HostileInput, EndsAsDocumented) {
    const hostile_case& c = GetParam();
    scratch_dir dir;
    dir.write("runs.txt", c.run_name + "\n");
    dir.write(c.run_name, c.run_contents);
    transcript got = run_program(CALVER_SUMMARY_EXE, dir.path(), "runs.txt\n" + c.record + "\n\n");
    transcript want{dialogue(c.run_name) + c.out_after_dialogue, c.err, 255};
    EXPECT_EQ(got, want) << "got:\n" << describe(got) << "\nwanted:\n" << describe(want);
    EXPECT_EQ(dir.read("runs_out.txt"), c.table);
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileInput, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace calver::testing

namespace calver::testing {
namespace {

// A value the extraction table cannot hold in its last column still ends the run
// while the first per-statistic table is being written, before any other.
TEST(HostileInputTables, UnreadableLastColumnStopsTheFirstPass) {
    scratch_dir dir;
    dir.write("runs.txt", "run.txt\n");
    dir.write("run.txt", "h\n" + raw_line("     7", "  1", "  1750", kFillerA, kFillerB,
                                          "  1.500  -0.250  0.500  0.750   2.000 9.9E+30"));
    transcript got = run_program(CALVER_SUMMARY_EXE, dir.path(), "runs.txt\n7\n\n");
    transcript want{dialogue("run.txt") + opened("run.txt") + model_count(7, 1) + kPressReturn,
                    failure(kOwn, kIllegal, "READ(UNIT=8"), 255};
    EXPECT_EQ(got, want) << "got:\n" << describe(got) << "\nwanted:\n" << describe(want);
    EXPECT_EQ(
        dir.read("runs_out.txt"),
        kTableHeader + table_row(7, 1, 1750, "   1.500  -0.250   0.500   0.750   2.000********"));
    EXPECT_EQ(dir.read("TOLK_CalVer_Stats_CRSQ.txt"), "");
    EXPECT_FALSE(dir.exists("TOLK_CalVer_Stats_CVRE.txt"));
}

}  // namespace
}  // namespace calver::testing
