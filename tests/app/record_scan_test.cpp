// The record scan reads columns 1-6 of every line of a run file: its quick
// readings (the columns taken uncooked when no byte needs cooking, the
// number read word-wide when it is blanks and then digits) give exactly what
// the general readings give, over every line made of six columns from an
// alphabet of the characters that matter, and for lines shorter than a word.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_file_line.hpp"
#include "textio/fields.hpp"
#include "textio/line_reader.hpp"

namespace calver::app {
namespace {

constexpr std::string_view kAlphabet{" 0179-+\t\r,x\0\n", 13};

// The quick and the general readings of `line` agree; counts in
// `read_quickly` the lines the word-wide reading took itself.
void expect_alike(const std::string& line, int& read_quickly) {
    std::string scratch, cooked;
    const std::string_view columns = textio::cook_prefix(line, kRecordColumns, scratch);
    const std::string_view general =
        textio::detail::cook_prefix_in_full(line, kRecordColumns, cooked);
    ASSERT_EQ(columns, general) << '"' << line << '"';
    std::int32_t quick = -1, slow = -1;
    const bool ok = read_record_number(columns, quick);
    ASSERT_EQ(ok, textio::parse_integer_columns(columns, kRecordColumns, slow)) << line;
    if (ok) {
        ASSERT_EQ(quick, slow) << '"' << line << '"';
    }
    std::int32_t usual = -1;
    if (columns.size() == kRecordColumns && read_usual_record_number(columns.data(), usual)) {
        ASSERT_EQ(usual, slow) << '"' << line << '"';
        ++read_quickly;
    }
}

TEST(RecordScan, EverySixColumnsOfTheAlphabetReadAsInGeneral) {
    const std::string tail = "VRLK PCR      1 NP 3   1  1650";
    std::string line(kRecordColumns, ' ');
    int read_quickly = 0;
    std::size_t digits[kRecordColumns] = {};
    for (;;) {
        for (std::size_t i = 0; i < kRecordColumns; ++i)
            line[i] = kAlphabet[digits[i]];
        expect_alike(line + tail, read_quickly);
        std::size_t i = 0;
        while (i < kRecordColumns && ++digits[i] == kAlphabet.size())
            digits[i++] = 0;
        if (i == kRecordColumns) break;
    }
    EXPECT_GT(read_quickly, 1000);  // the word-wide reading was taken
}

TEST(RecordScan, LinesShorterThanAWordReadAsInGeneral) {
    int read_quickly = 0;
    for (const std::string line : {"", " ", "7", "    7", "     7", "     7 ", "     7\r", "\t7",
                                   "  12\t", "000001", "      ", "     -", "1234567"})
        expect_alike(line, read_quickly);
}

}  // namespace
}  // namespace calver::app
