/*
 * Checks the text that real values are written as, and the values that text fields are read as,
 * against tables of expected results. Two small helpers wrap the calls so that a row needs just
 * its input and its expected output. The last test joins both directions by writing, reading and
 * writing again over a whole range of thousandths, comparing bit patterns as well as text.
 */
#include "textio/real_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using calver::textio::format_real;
using calver::textio::parse_real_field;

// The '?' fill makes a column that format_real leaves unwritten show up in the comparison. The
// width alone bounds the text; no terminator is counted on.
std::string written(float value, int width, int decimals = 3) {
    std::string out(static_cast<std::size_t>(width), '?');
    format_real(value, width, decimals, out.data());
    return out;
}

// Starts from a value no row expects, so a parse that reports success without storing a result
// still fails the caller's comparison.
float read_back(std::string_view field, int decimals = 3) {
    float value = -12345.0f;
    EXPECT_TRUE(parse_real_field(field, decimals, value)) << field;
    return value;
}

// Tells 0.0 from -0.0, which compare equal as floats.
std::uint32_t bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RealFieldOutput, ExactRoundingCases) {
    struct row {
        float value;
        int width;
        const char* text;
    };
    // 0.0625, 10.0625 and 100.0625 are exact ties in binary, yet the first two go up to .063 and
    // the last goes to .062, so neither plain half-up nor plain half-even rounding passes all
    // three. Values that round to zero lose their minus sign. 9999.999 just fills eight columns,
    // while -1000.000 would need nine and turns into asterisks.
    const row rows[] = {
        {1.5f, 8, "   1.500"},
        {-0.25f, 8, "  -0.250"},
        {0.0004f, 8, "   0.000"},
        {-0.0004f, 8, "   0.000"},
        {0.9996f, 8, "   1.000"},
        {0.0005f, 8, "   0.001"},
        {-0.0005f, 8, "  -0.001"},
        {0.0f, 8, "   0.000"},
        {-0.0f, 8, "   0.000"},
        {0.0625f, 8, "   0.063"},
        {100.0625f, 8, " 100.062"},
        {10.0625f, 8, "  10.063"},
        {12345.6f, 8, "********"},
        {9999.999f, 8, "9999.999"},
        {-999.999f, 8, "-999.999"},
        {-1000.0f, 8, "********"},
        {999.999f, 7, "999.999"},
        {-99.999f, 7, "-99.999"},
        {1000.0f, 7, "*******"},
        {-100.0f, 7, "*******"},
        {1750.0f, 8, "1750.000"},
        {12.5f, 8, "  12.500"},
        {3.25f, 8, "   3.250"},
        {1200.5f, 8, "1200.500"},
        {-kInf, 8, "    -INF"},
        {kInf, 8, "     INF"},
        {kNaN, 8, "     NaN"},
        {-kNaN, 8, "    -NaN"},
        {kInf, 2, "**"},
        {1e-30f, 8, "   0.000"},
        {3e38f, 8, "********"},
        {0.1f, 8, "   0.100"},
        {-0.1f, 7, " -0.100"},
        {0.05f, 8, "   0.050"},
        {123.456f, 8, " 123.456"},
        {-9.9995f, 8, " -10.000"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(written(r.value, r.width), r.text) << "value " << r.value << " width " << r.width;
    }
}

TEST(RealFieldOutput, OtherDecimals) {
    // 2.5 is an exact tie that goes up to 3, and the point keeps its column even with no decimals.
    EXPECT_EQ(written(2.5f, 6, 0), "    3.");
    EXPECT_EQ(written(0.4f, 6, 0), "    0.");
    EXPECT_EQ(written(3.14159f, 10, 5), "   3.14159");
    EXPECT_EQ(written(-0.5f, 4, 2), "-.50");  // no room for the leading zero
}

TEST(RealFieldInput, Conversions) {
    struct row {
        const char* field;
        float value;
    };
    // Without a point the last three digits are decimals, and an exponent is applied after that:
    // "12E2" is 0.012 * 100 = 1.2. Blanks between digits are skipped, and a sign alone can start
    // the exponent. The last row is 1e-51 before its exponent, below the float range, so scaling
    // must not happen in float steps.
    const row rows[] = {
        {"  1234 ", 1.234f},
        {"1.5E2", 150.0f},
        {"12", 0.012f},
        {"-5", -0.005f},
        {"12E2", 1.2f},
        {"1.5", 1.5f},
        {"", 0.0f},
        {"        ", 0.0f},
        {"1 2 3 4", 1.234f},
        {"1.5-3", 1.5e-3f},
        {"1.5d+1", 15.0f},
        {"  -0.250", -0.25f},
        {"+.5", 0.5f},
        {"1.5e", 1.5f},
        {"0.0625", 0.0625f},
        {"100.062", 100.062f},
        {"-", -0.0f},
        {"1.5E-45", 1.5e-45f},
        {"1.0E39", kInf},
        {"123456789012345678901234567890", 123456789012345678901234567.890f},
        {"0.000000000000000000000000000000000000000000000000001E60", 1e9f},
    };
    for (const auto& r : rows)
        EXPECT_EQ(read_back(r.field), r.value) << r.field;
}

TEST(RealFieldInput, SpecialValues) {
    EXPECT_EQ(read_back("-INF"), -kInf);
    EXPECT_EQ(read_back("INF"), kInf);
    EXPECT_EQ(read_back("  inf"), kInf);
    EXPECT_TRUE(std::isnan(read_back("NaN")));
    EXPECT_TRUE(std::signbit(read_back("-NaN")));
    EXPECT_FALSE(std::signbit(read_back("NaN")));
    EXPECT_TRUE(std::isnan(read_back("nonsense")));  // what follows the N is not examined
}

TEST(RealFieldInput, IllegalCharacters) {
    // Blanks are accepted inside a field, but a tab is not, and E and D start an exponent where Q
    // does not.
    const char* rows[] = {"12.0.1",  "1.5Q2", "1.5q2",   "abc",  "1.5E2.0", "1,5",
                          "1.5E2E3", "12a",   "1.5E+-2", "0x10", "1.5\t"};
    for (const char* field : rows) {
        float value = 7.0f;
        EXPECT_FALSE(parse_real_field(field, 3, value)) << field;
    }
}

// Every multiple of 0.001 that f8.3 can show is written and read back to the
// same float, and writing that float again gives the same text.
TEST(RealFieldRoundTrip, EveryThousandthInTheF83Range) {
    char text[9] = {};
    for (int i = -999999; i <= 9999999; ++i) {
        // Every i here is below 2^24 and so exact as a float, which makes the quotient the float
        // nearest to i/1000, the same one a correctly rounded read of the text gives.
        float value = static_cast<float>(i) / 1000.0f;
        format_real(value, 8, 3, text);
        float back = 0.0f;
        ASSERT_TRUE(parse_real_field(std::string_view(text, 8), 3, back)) << text;
        ASSERT_EQ(bits(back), bits(i == 0 ? 0.0f : value)) << i << " -> " << text;
        char again[9] = {};
        format_real(back, 8, 3, again);
        ASSERT_EQ(std::string_view(again, 8), std::string_view(text, 8)) << i;
    }
}

}  // namespace
