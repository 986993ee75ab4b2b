// Run files and answers that no upstream program should write: NUL bytes,
// binary garbage, megabyte lines, a file that is only a header, numbers too
// large or negative for their fields, non-ASCII bytes. Each run either gives
// the right result or ends the documented way; the whole console, the failure
// lines, the status and the extraction table are checked.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "run_files.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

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

struct hostile_case {
    const char* name;
    std::string run_name;
    std::string run_contents;
    std::string record;  // as typed
    std::string out_after_dialogue;
    std::string err;    // the hint and the three failure lines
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
    // The hints count a run file's lines from its header, line 1.
    const std::string end_of_run_file = own_failure(kPastEndOfFile, "READ(UNIT=9");
    const std::string bad_field = own_failure(kIllegalCharacter, "READ(UNIT=9");
    const std::string bad_record_columns = own_failure(kIllegalCharacter, "READ(UNIT=INTERNAL");
    const std::string too_wide = own_failure(kIllegalCharacter, "READ(UNIT=8");
    // Two rows of two models make one replicate group, as does one row of one model.
    const std::string one_group = too_few_groups_hint(7, 1) + end_of_run_file;

    std::vector<hostile_case> v;
    v.push_back({"only_a_header", "run.txt", "just a header line\n", "7",
                 opened_line("run.txt") + kPressReturn,
                 record_not_found_hint(7, "run.txt") + end_of_run_file, kExtractionTableHeader});
    v.push_back({"empty_file", "run.txt", "", "7", opened_line("run.txt") + kPressReturn,
                 empty_run_file_hint("run.txt") + end_of_run_file, kExtractionTableHeader});
    // The hint shows the record columns of line 2 byte for byte.
    v.push_back({"nul_bytes_in_the_record_columns", "run.txt",
                 "header\n" + nul + nul + "   7" + kFillerA + "\n", "7",
                 opened_line("run.txt") + kPressReturn,
                 no_record_number_hint("run.txt", 2, nul + nul + "   7") + bad_record_columns,
                 kExtractionTableHeader});
    if (garbage.substr(0, 6).find_first_of("\r\n\t") != std::string::npos) {
        throw std::logic_error("the garbage's first six bytes must be six columns");
    }
    v.push_back({"binary_garbage", "run.txt", "header\n" + garbage, "7",
                 opened_line("run.txt") + kPressReturn,
                 no_record_number_hint("run.txt", 2, garbage.substr(0, 6)) + bad_record_columns,
                 kExtractionTableHeader});
    v.push_back(
        {"nul_and_binary_bytes_in_skipped_columns", "run.txt",
         std::string("he\0der\n", 7) +
             raw_line("     7", "  1", "  1750", binary_filler, std::string(89, '\0'), kStats,
                      nul + "\xff") +
             raw_line("     7", "  2", "  1760", binary_filler, std::string(89, '\x1b'), kStats) +
             raw_line("     8", "  1", "  1750", binary_filler, kFillerB, kStats),
         "7", opened_line("run.txt") + model_count_line(7, 2) + kPressReturn, one_group,
         kExtractionTableHeader + extraction_row(7, 1, 1750, kStatsRow) +
             extraction_row(7, 2, 1760, kStatsRow)});
    // The second line of the block, line 4, has the megabyte where its statistics belong.
    v.push_back({"megabyte_lines_before_and_inside_the_block", "run.txt",
                 "header " + megabyte + "\n     1" + megabyte + "\n" +
                     raw_line("     7", "  1", "  1750", kFillerA, kFillerB, kStats, megabyte) +
                     raw_line("     7", "  2", "  1760", kFillerA, kFillerB + megabyte, kStats),
                 "7", opened_line("run.txt") + kPressReturn,
                 bad_block_field_hint(7, "run.txt", 4) + bad_field,
                 kExtractionTableHeader + extraction_row(7, 1, 1750, kStatsRow)});
    v.push_back({"record_number_of_ten_digits", "run.txt", run_file(3), "1234567890",
                 opened_line("run.txt") + kPressReturn,
                 record_not_found_hint(1234567890, "run.txt") + end_of_run_file,
                 kExtractionTableHeader});
    v.push_back({"negative_record_and_year", "run.txt",
                 "h\n" + raw_line("    -7", "  1", "-99999", kFillerA, kFillerB, kStats) +
                     raw_line("    -7", "  2", "999999", kFillerA, kFillerB, kStats),
                 "-7", opened_line("run.txt") + model_count_line(-7, 2) + kPressReturn,
                 too_few_groups_hint(-7, 1) + end_of_run_file,
                 kExtractionTableHeader + extraction_row(-7, 1, -99999, kStatsRow) +
                     extraction_row(-7, 2, 999999, kStatsRow)});
    v.push_back({"model_number_too_large", "run.txt",
                 "h\n" + raw_line("     7", "  1", "  1750", kFillerA, kFillerB, kStats) +
                     raw_line("     7", "999", "  1760", kFillerA, kFillerB, kStats),
                 "7", opened_line("run.txt") + kPressReturn,
                 model_above_limit_hint(7, "run.txt", 3, 999) +
                     own_failure(model_above_limit(999, 7), "READ(UNIT=9"),
                 kExtractionTableHeader + extraction_row(7, 1, 1750, kStatsRow)});
    v.push_back({"negative_model_numbers_only", "run.txt",
                 "h\n" + raw_line("     7", " -1", "  1750", kFillerA, kFillerB, kStats), "7",
                 opened_line("run.txt") + model_count_line(7, 0) + kPressReturn,
                 no_model_lines_hint(7) + own_failure(no_model_rows(7), "READ(UNIT=8"),
                 kExtractionTableHeader + extraction_row(7, -1, 1750, kStatsRow)});
    // A value too wide for the table's f8.3 column is written as asterisks,
    // which the next phase cannot read back.
    v.push_back(
        {"statistic_too_large_for_the_table", "run.txt",
         "h\n" + raw_line("     7", "  1", "  1750", kFillerA, kFillerB,
                          " 9.9E30  -0.250  0.500  0.750   2.000  -3.000"),
         "7", opened_line("run.txt") + model_count_line(7, 1) + kPressReturn,
         value_too_wide_hint(7, "run.txt", 2, 0, single_precision_decimal(9.9e30)) + too_wide,
         kExtractionTableHeader +
             extraction_row(7, 1, 1750, "********  -0.250   0.500   0.750   2.000  -3.000")});
    v.push_back(
        {"infinities_and_not_a_number", "run.txt",
         "h\n" + raw_line("     7", "  1", "  1750", kFillerA, kFillerB,
                          "   -INF     INF    NaN  0.750   2.000  -3.000"),
         "7", opened_line("run.txt") + model_count_line(7, 1) + kPressReturn, one_group,
         kExtractionTableHeader +
             extraction_row(7, 1, 1750, "    -INF     INF     NaN   0.750   2.000  -3.000")});
    v.push_back({"non_ascii_bytes_in_names_and_skipped_columns",
                 "donn\xc3\xa9"
                 "es \xe2\x96\xb2.txt",
                 "\xe2\x96\xb2\n" + raw_line("     7", "  1", "  1750", utf8_filler, kFillerB,
                                             kStats, " \xce\xbb"),
                 "7",
                 opened_line("donn\xc3\xa9"
                             "es \xe2\x96\xb2.txt") +
                     model_count_line(7, 1) + kPressReturn,
                 one_group, kExtractionTableHeader + extraction_row(7, 1, 1750, kStatsRow)});
    return v;
}

void PrintTo(const hostile_case& c, std::ostream* os) {
    *os << c.name;
}

class HostileInput : public ::testing::TestWithParam<hostile_case> {};

TEST_P(HostileInput, EndsAsDocumented) {
    const hostile_case& c = GetParam();
    scratch_dir dir;
    dir.write(kListFile, c.run_name + "\n");
    dir.write(c.run_name, c.run_contents);
    transcript got =
        run_program(CALVER_SUMMARY_EXE, dir.path(), kListFile + "\n" + c.record + "\n\n");
    transcript want{opening_dialogue({c.run_name}) + c.out_after_dialogue, c.err, 255};
    EXPECT_TRUE(same_transcript(got, want));
    EXPECT_EQ(dir.read(kExtractionTable), c.table);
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
    dir.write(kListFile, "run.txt\n");
    dir.write("run.txt", "h\n" + raw_line("     7", "  1", "  1750", kFillerA, kFillerB,
                                          "  1.500  -0.250  0.500  0.750   2.000 9.9E+30"));
    transcript got = run_program(CALVER_SUMMARY_EXE, dir.path(), kAnswers);
    transcript want{opening_dialogue({"run.txt"}) + opened_line("run.txt") +
                        model_count_line(7, 1) + kPressReturn,
                    value_too_wide_hint(7, "run.txt", 2, 5, single_precision_decimal(9.9e30)) +
                        own_failure(kIllegalCharacter, "READ(UNIT=8"),
                    255};
    EXPECT_TRUE(same_transcript(got, want));
    EXPECT_EQ(dir.read(kExtractionTable),
              kExtractionTableHeader +
                  extraction_row(7, 1, 1750, "   1.500  -0.250   0.500   0.750   2.000********"));
    EXPECT_EQ(dir.read(kStatisticTables[0]), "");
    EXPECT_FALSE(dir.exists(kStatisticTables[1]));
}

}  // namespace
}  // namespace calver::testing
