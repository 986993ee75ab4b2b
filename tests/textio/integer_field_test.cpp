/*
 * Checks integer fields in both directions against tables of text and value. Output must fill a
 * fixed width or turn wholly to asterisks; input must accept blanks and signs within the 32-bit
 * range and refuse other text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "textio/fields.hpp"

namespace {

using calver::textio::format_integer;
using calver::textio::parse_integer_field;

TEST(IntegerFieldOutput, RightJustifiedOrAsterisks) {
    struct row {
        std::int32_t value;
        int width;
        const char* text;
    };
    // The sign takes a column: -99 just fits in three, -100 does not. The smallest value needs
    // eleven, so ten give asterisks. It is written as a subtraction because 2147483648 does not
    // fit an int.
    const row rows[] = {
        {1000, 3, "***"},
        {-100, 3, "***"},
        {-99, 3, "-99"},
        {0, 6, "     0"},
        {7, 3, "  7"},
        {1750, 6, "  1750"},
        {-2147483647 - 1, 11, "-2147483648"},
        {-2147483647 - 1, 10, "**********"},
        {2147483647, 10, "2147483647"},
        {42, 1, "*"},
    };
    for (const auto& r : rows) {
        // The question marks would show up in the comparison if a column were left unwritten.
        std::string out(static_cast<std::size_t>(r.width), '?');
        format_integer(r.value, r.width, out.data());
        EXPECT_EQ(out, r.text) << r.value;
    }
}

TEST(IntegerFieldInput, Conversions) {
    struct row {
        const char* field;
        std::int32_t value;
    };
    // Blanks do not count wherever they stand, so "1 2" is 12 and "- 4 2" is -42. An empty field
    // or a lone sign is zero.
    const row rows[] = {
        {"     7", 7},
        {"1 2", 12},
        {"", 0},
        {"      ", 0},
        {"-", 0},
        {"+", 0},
        {"  -42 ", -42},
        {"- 4 2", -42},
        {"+17", 17},
        {"000012", 12},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto& r : rows) {
        // Starting from 99 shows that the rows expecting 0 really store it.
        std::int32_t value = 99;
        ASSERT_TRUE(parse_integer_field(r.field, value)) << r.field;
        EXPECT_EQ(value, r.value) << r.field;
    }
}

TEST(IntegerFieldInput, IllegalCharacters) {
    // Besides stray characters, this refuses numbers one beyond either end of the range, and a
    // tab, which does not pass as a blank.
    const char* rows[] = {
        "12.0", "1e3", "x", "12a", "--1", "1-", "2147483648", "-2147483649", "99999999999999999999",
        "\t1"};
    for (const char* field : rows) {
        std::int32_t value = 5;
        EXPECT_FALSE(parse_integer_field(field, value)) << field;
    }
}

}  // namespace
