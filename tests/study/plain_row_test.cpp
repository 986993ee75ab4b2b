// The usual row read straight from its columns gives what the general reading
// gives, line by line and for whole blocks: the same rows, values bit for bit,
// and the same end, fault line, fault text and first value too wide. Each
// line below is a row of record 7 with one thing changed; the table says
// whether the straight reading takes it and, when it does, a value it reads.

#include "study/read/plain_row.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_file_line.hpp"
#include "study/read/record_rows.hpp"

namespace calver::study {
namespace {

// Builds one good fixed-column row, overwrites one field at a time, and reads each result two
// ways. The bare line goes to read_plain_row, whose answer and value are held against the table in
// cases(). Blocks made from the line then go through record_rows_reader, once with the straight
// reading switched on and once with it off, and same_reading compares the two. A second test
// writes thousandths over a wide range into one statistic and reads each line both ways.
constexpr std::int32_t kRecord = 7;

// Columns 1-171 of a row of record 7, its gaps filled with text.
std::string usual_row() {
    std::string line = "     7";
    line += "ABCDEFGHIJKLMNOPQRSTUV";  // columns 7-28
    line += "  3  1901";
    line += std::string(89, 'x');  // columns 38-126
    // Six statistics, 7, 8, 7, 7, 8 and 8 columns wide, take the row from 126 to 171 columns. The
    // last one fills its field, so no blank parts 0.500 from 9999.999: the row has to be cut by
    // column, not at blanks.
    line += "  0.123  -1.250 12.000 -0.001   0.5009999.999";
    return line;
}

// The usual row with `text` written from 0-based `column` on.
std::string with(std::size_t column, std::string_view text) {
    std::string line = usual_row();
    // Takes out as many bytes as it puts in, so the row keeps its 171 columns and later fields
    // stay in place, as long as `text` ends within the row.
    line.replace(column, text.size(), text);
    return line;
}

// `text` has to fill the whole field, 7 columns for statistics 0, 2 and 3 and 8 for 1, 4 and 5; a
// shorter one would leave digits of the usual value behind it.
std::string with_statistic(int s, std::string_view text) {
    return with(app::kRunFileStatisticColumn[s], text);
}

struct line_case {
    // Ends the test's name, so googletest needs it unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string line;
    bool plain;                    // the straight reading takes it
    int statistic = 0;             // and reads this statistic
    std::int32_t thousandths = 0;  // as this many thousandths
};

std::vector<line_case> cases() {
    // False means only that the straight reading declines the line, not that the line is faulty. A
    // blank statistic is taken as 0, and "  -.500" as -500, but "    -.5" lacks the three decimals
    // and is declined. Two literals are split because a hex or octal escape would otherwise
    // swallow the digits 23 after it; the one with a NUL also states its length, 7, or the string
    // would end there.
    return {
        {"usual", usual_row(), true, 0, 123},
        {"usual_negative", usual_row(), true, 1, -1250},
        {"usual_top_of_the_table", usual_row(), true, 5, 9999999},
        {"longer_with_separators_past_the_last_column", usual_row() + " 1,2\t3\r", true, 3, -1},
        {"carriage_return_at_the_end", usual_row() + "\r", true, 2, 12000},
        {"carriage_return_inside", with(10, "\r"), false},
        {"tab_inside", with(40, "\t"), false},
        {"tab_at_the_start", "\t" + usual_row().substr(1), false},
        {"comma_in_a_gap", with(50, ","), false},
        {"comma_in_a_statistic", with_statistic(2, "  1,5  "), false},
        {"comma_in_the_record_number", with(0, "    7,"), false},
        {"blank_statistic", with_statistic(1, "        "), true, 1, 0},
        {"minus_zero", with_statistic(0, " -0.000"), true, 0, 0},
        {"minus_point_five", with_statistic(0, "  -.500"), true, 0, -500},
        {"point_and_digits_only", with_statistic(1, "    .001"), true, 1, 1},
        {"minus_point_five_one_decimal", with_statistic(0, "    -.5"), false},
        {"one_point", with_statistic(0, "     1."), false},
        {"four_decimals", with_statistic(0, " 1.2345"), false},
        {"two_decimals", with_statistic(1, "   -1.25"), false},
        {"plus_sign", with_statistic(0, " +1.500"), false},
        {"implied_decimals", with_statistic(0, "   1234"), false},
        {"asterisks", with_statistic(0, "*******"), false},
        {"asterisks_wide", with_statistic(4, "********"), false},
        {"too_wide", with_statistic(4, "10000.00"), false},
        {"too_wide_negative", with_statistic(5, "-1000.00"), false},
        {"lowest_of_eight_columns", with_statistic(1, "-999.999"), true, 1, -999999},
        {"highest_of_eight_columns", with_statistic(4, "9999.999"), true, 4, 9999999},
        {"highest_of_seven_columns", with_statistic(2, "999.999"), true, 2, 999999},
        {"lowest_of_seven_columns", with_statistic(3, "-99.999"), true, 3, -99999},
        {"blank_inside_a_statistic", with_statistic(0, " 1 .234"), false},
        {"blank_after_the_minus", with_statistic(1, "-  1.234"), false},
        {"trailing_blanks", with_statistic(0, "1.234  "), false},
        {"two_minus_signs", with_statistic(1, "  --.123"), false},
        {"minus_after_a_digit", with_statistic(1, "  1-.123"), false},
        {"exponent", with_statistic(0, "  1.2e1"), false},
        {"no_point_in_its_place", with_statistic(0, "  0/123"), false},
        {"colon_for_a_digit", with_statistic(0, "  0.:23"), false},
        {"high_bit_digit",
         with_statistic(0,
                        "  0.\xb0"
                        "23"),
         false},
        {"nul_in_a_statistic",
         with_statistic(0, std::string("  0.\0"
                                       "23",
                                       7)),
         false},
        {"non_ascii_in_a_statistic", with_statistic(0, "  0.1\xc3\xa9"), false},
        {"non_ascii_in_a_gap", with(12, "\xc3\xa9"), true, 0, 123},
        {"short_by_one", usual_row().substr(0, 170), false},
        {"short", usual_row().substr(0, 100), false},
        {"record_number_only", "     7", false},
        {"empty", "", false},
        {"record_number_left_justified", with(0, "7     "), false},
        {"record_number_with_zeros", with(0, "000007"), true, 0, 123},
        {"another_record", with(0, "     8"), false},
        {"blank_record_number", with(0, "      "), false},
        {"model_at_the_limit", with(app::kModelColumn, "100"), true, 0, 123},
        {"model_above_the_limit", with(app::kModelColumn, "101"), false},
        {"negative_model", with(app::kModelColumn, " -1"), false},
        {"blank_model", with(app::kModelColumn, "   "), true, 0, 123},
        {"blank_inside_the_first_year", with(app::kFirstYearColumn, "  19 1"), false},
        {"first_year_with_a_letter", with(app::kFirstYearColumn, "  19O1"), false},
    };
}

// A new reader for each call keeps whatever one reading leaves behind out of the other, so
// `plain_rows` is the only difference between the two calls for a block.
record_rows read(std::string_view bytes, bool plain_rows) {
    record_rows_reader reader(plain_rows);
    record_rows out;
    read_record_rows(bytes, kRecord, 11, reader, out);
    return out;
}

class plain_row_test : public testing::TestWithParam<line_case> {};

TEST_P(plain_row_test, ReadsAsTheGeneralReadingDoes) {
    const line_case& c = GetParam();
    record_row row;
    ASSERT_EQ(read_plain_row(c.line, kRecord, row), c.plain);
    if (c.plain) {
        EXPECT_EQ(row.gpt, kRecord);
        EXPECT_EQ(row.thousandths[c.statistic], c.thousandths);
    }
    const std::string row_line = usual_row() + "\n";
    const std::string next = with(0, "     8") + "\n";
    // The line stands alone without a newline, ahead of a row of record 8, between two usual rows,
    // and twice running, so the readings must also agree on the rows around a declined line.
    for (const std::string& block :
         {c.line, c.line + "\n" + next, row_line + c.line + "\n" + row_line + next,
          c.line + "\n" + c.line + "\n" + next}) {
        const record_rows straight = read(block, true);
        const record_rows general = read(block, false);
        EXPECT_TRUE(same_reading(straight, general)) << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, plain_row_test, testing::ValuesIn(cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The straight reading gives each value as the general one: every whole
// number of thousandths the 8 columns take, written as the run files write it.
TEST(plain_row_values, EveryWrittenThousandthReadsAlike) {
    std::string line = usual_row();
    char text[16];
    // 37 has no factor in common with 1000, so the steps meet all 1000 endings of three decimals.
    // The last step is 9999990; the top value, 9999999, has its own line in cases().
    for (std::int32_t m = -999999; m <= 9999999; m += 37) {
        // The sign is written apart from the digits: -37 / 1000 is 0 and would lose the minus,
        // while magnitude 37 with its own sign gives -0.037.
        const std::int32_t magnitude = m < 0 ? -m : m;
        std::snprintf(text, sizeof text, "%s%d.%03d", m < 0 ? "-" : "", magnitude / 1000,
                      magnitude % 1000);
        const std::string field(text);
        // Guards the padding below: sizes are unsigned, so 8 - 9 would wrap to a huge count of
        // blanks.
        ASSERT_LE(field.size(), 8u);
        line.replace(app::kRunFileStatisticColumn[4], 8,
                     std::string(8 - field.size(), ' ') + field);
        record_row row;
        ASSERT_TRUE(read_plain_row(line, kRecord, row)) << field;
        ASSERT_EQ(row.thousandths[4], m) << field;
        app::run_file_fields general;
        ASSERT_TRUE(app::read_run_file_line(line, general,
                                            app::statistic_reading::thousandths_where_exact));
        ASSERT_TRUE(general.exact[4]);
        ASSERT_EQ(general.thousandths[4], m);
    }
}

}  // namespace
}  // namespace calver::study
