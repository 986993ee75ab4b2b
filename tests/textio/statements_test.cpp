/*
 * Runs formatted statements against real files: output cases write through a layout and compare
 * the whole file, and input cases prepare a file and check the variables filled from it. The
 * fixture adds a helper for each direction to the shared run context and scratch folder. Free-form
 * integers, reads from a string in memory and the blanking of text buffers are covered as well.
 */
#include "textio/statements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit_fixture.hpp"

namespace calver::textio::testing {
namespace {

// The aliases below give this one fixture several suite names, so the tests are grouped in the
// report without separate classes.
class Statements : public UnitTest {
  protected:
    // Runs `write` on a fresh file unit and returns everything it wrote.
    template <class Write>
    std::string written_by(Write write) {
        // Repeated calls in one test reuse the same name, since the first write to a unit opened
        // this way replaces the old contents. A callback that writes nothing would therefore get
        // the previous call's text back.
        open_new("out.txt", 7);
        write(7);
        // Records may still be pending in the unit, so it must be closed before the file is read.
        close_unit(run, 7);
        return dir.read("out.txt");
    }
    // Opening the name that is already connected keeps the old position, so a test that calls this
    // in a loop must close kUnit between rounds.
    void input(const std::string& contents) {
        dir.write("in.txt", contents);
        open_old("in.txt");
    }
};

using StatementsOutput = Statements;
using StatementsInput = Statements;
using FreeFormInteger = Statements;

const std::string kName80 = "runs/a.txt" + std::string(70, ' ');

TEST_F(StatementsOutput, PromptsEchoesAndHeadings) {
    struct row {
        const char* format;
        std::string expected;
    };
    // The leading slash ends an empty record. The blank and the 29 characters of text fill 30
    // columns, t45 adds 14 more, and '$' holds back the line end.
    const layout prompt("(/1x,'Vorlik calver stats list file',t45,'==> ',$)");
    EXPECT_EQ(written_by([&](int u) { write_layout(run, u, prompt); }),
              "\n Vorlik calver stats list file" + std::string(14, ' ') + "==> ");
    const layout echo("(i3,2x,a)");
    EXPECT_EQ(written_by([&](int u) { write_layout(run, u, echo, 7, std::string_view(kName80)); }),
              "  7  " + kName80 + "\n");
    const layout heading("('ab',     'cd')");
    EXPECT_EQ(written_by([&](int u) { write_layout(run, u, heading); }), "abcd\n");
    // Moving the position writes nothing, so the record ends after the last character placed and
    // gets no trailing blanks.
    const layout trailing("(i3,t20,5x)");
    EXPECT_EQ(written_by([&](int u) { write_layout(run, u, trailing, 1); }), "  1\n");
    // 'y' goes back to column 2, then 8x moves from column 3 to 11 across the 'x' in column 5
    // without erasing it.
    const layout tabs("(t5,'x',t2,'y',8x,'z')");
    EXPECT_EQ(written_by([&](int u) { write_layout(run, u, tabs); }), " y  x     z\n");
    // The closing slash ends the B record and starts another, which the end of the statement
    // writes as an empty line.
    const layout spline("(/4x,'A'/4x,' B'/)");
    EXPECT_EQ(written_by([&](int u) { write_layout(run, u, spline); }), "\n    A\n     B\n\n");
    // 1234 does not fit i3 and becomes three asterisks; the fields after it keep their columns.
    const layout count("(/1x,'For record ',i3,':  nmods = ',i3)");
    EXPECT_EQ(written_by([&](int u) { write_layout(run, u, count, 1234, 5); }),
              "\n For record ***:  nmods =   5\n");
}

TEST_F(StatementsOutput, ReversionAndLeftoverFields) {
    std::vector<float> values(250, 1.5f);
    // When values remain after the last field, the layout starts over on a new record: 250 values
    // give 100, 100 and 50, and the last line is 50 * 8 = 400 characters long.
    const layout rows("(100f8.3)");
    std::string row100;
    for (int i = 0; i < 100; ++i)
        row100 += "   1.500";
    EXPECT_EQ(written_by([&](int u) {
                  output_statement s(run, u, rows);
                  s.put(values.data(), 250);
                  s.finish();
              }),
              row100 + "\n" + row100 + "\n" + row100.substr(0, 400) + "\n");

    // One summary line handed over in two portions: the year, then 18 values.
    const layout summary("(i6,30f8.3)");
    std::string expected = "  1750";
    for (int i = 0; i < 18; ++i)
        expected += "  -0.250";
    EXPECT_EQ(written_by([&](int u) {
                  output_statement s(run, u, summary);
                  s << 1750;
                  for (int i = 0; i < 18; ++i)
                      s << -0.25f;
                  s.finish();
              }),
              expected + "\n");
    // 6 + 18 * 8 = 150, so the 12 unused repeats of f8.3 add no blanks.
    EXPECT_EQ(expected.size(), 150u);

    // With the values used up, output still runs through fixed text and stops at the next field
    // that needs a value, so ' y=' appears and ' end' does not.
    const layout labelled("('x=',i2,' y=',i2,' end')");
    EXPECT_EQ(written_by([&](int u) { write_layout(run, u, labelled, 1); }), "x= 1 y=\n");
}

TEST_F(StatementsOutput, TextFieldWidths) {
    // Text too long for its field keeps its leading characters, and shorter text is moved to the
    // right end.
    const layout narrow("(a3,'|',a6,'|')");
    EXPECT_EQ(written_by([&](int u) {
                  write_layout(run, u, narrow, std::string_view("abcdef"), std::string_view("xy"));
              }),
              "abc|    xy|\n");
}

TEST_F(StatementsInput, RunFileLineOnAShortRecord) {
    // The record is 60 columns long, with the filler j's in 7-28 and 38-60 skipped by t29 and
    // t127. The real fields start beyond its end and read as blanks, which count as zero.
    input("     7" + std::string(22, 'j') + "  3  1750" + std::string(23, 'j') + "\n");
    const layout line("(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)");
    std::int32_t gpt = -1, mod = -1, year = -1;
    float v[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(
        read_layout(run, kUnit, line, true, gpt, mod, year, v[0], v[1], v[2], v[3], v[4], v[5]));
    EXPECT_EQ(gpt, 7);
    EXPECT_EQ(mod, 3);
    EXPECT_EQ(year, 1750);
    for (float x : v)
        EXPECT_EQ(x, 0.0f);
}

TEST_F(StatementsInput, ReversionReadsFurtherRecords) {
    std::string first, second;
    for (int i = 1; i <= 100; ++i)
        first += "   " + std::to_string(i % 10) + ".000";
    for (int i = 1; i <= 50; ++i)
        second += "  -1.500";
    input("   1.000   2.000\n" + first + "\n" + second + "\n");
    const layout rows("(100f8.3)");
    std::vector<float> v(150, 9.0f);
    {
        input_statement s(run, kUnit, rows, false);
        // Twelve values are asked of a record that holds two. The missing ones become zero and the
        // next line is left for the next statement.
        for (int i = 0; i < 12; ++i)
            s.read(v[static_cast<std::size_t>(i)]);
        s.finish();
    }
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[11], 0.0f);  // beyond the end of the short record
    {
        input_statement s(run, kUnit, rows, false);
        // Value 101 finds the layout used up and moves on to the following record, where the -1.5
        // values are.
        for (auto& x : v)
            s.read(x);
        s.finish();
    }
    EXPECT_EQ(v[9], 0.0f);
    EXPECT_EQ(v[99], 0.0f);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[100], -1.5f);
    EXPECT_EQ(v[149], -1.5f);
    // Two statements have taken exactly three records, so nothing may be left.
    EXPECT_TRUE(at_end());
}

TEST_F(StatementsInput, CommaEndsANumericFieldEarly) {
    // The first field stops at the comma after one column, and the next starts right behind it.
    // "1" and "5" have no point, so three decimals are implied, giving 0.001 and 0.005.
    input("1,5     ,12\n");
    const layout two("(f8.3,f8.3,i4)");
    float a = 9, b = 9;
    std::int32_t c = 9;
    ASSERT_TRUE(read_layout(run, kUnit, two, false, a, b, c));
    EXPECT_EQ(a, 0.001f);
    EXPECT_EQ(b, 0.005f);
    EXPECT_EQ(c, 12);
}

TEST_F(StatementsInput, TextTargetsArePaddedOrCut) {
    std::string long_line(100, 'L');
    input("short.txt\n" + long_line + "\n");
    text_buffer<80> name;
    // The '#' fill proves that the blanks after the short name come from the read.
    name.assign(std::string(80, '#'));
    ASSERT_TRUE(read_layout(run, kUnit, layout("(a)"), true, name));
    EXPECT_EQ(name.view(), "short.txt" + std::string(71, ' '));
    ASSERT_TRUE(read_layout(run, kUnit, layout("(a)"), true, name));
    EXPECT_EQ(name.view(), long_line.substr(0, 80));
    EXPECT_FALSE(read_layout(run, kUnit, layout("(a)"), true, name));
}

TEST_F(StatementsInput, InternalRecordReadsSixColumns) {
    std::int32_t value = 0;
    read_layout_internal("    42", layout("(i6)"), value);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(failure_of([&] { read_layout_internal("  12.0", layout("(i6)"), value); }),
              "? calver_summary run-time error\n? Illegal character in numeric input\n"
              "? READ(UNIT=INTERNAL,...\n");
}

TEST_F(FreeFormInteger, AcceptedForms) {
    struct row {
        std::string typed;
        std::int32_t expected;
    };
    // A value left out, as in ",", "/" or "3*", keeps the variable's 5. Blank lines are skipped
    // until something is typed, a repeat count yields its value once, and whatever follows the
    // first separator is ignored.
    const row rows[] = {
        {"12\n", 12},     {" 12 \n", 12}, {"+12\n", 12}, {"12,3\n", 12}, {"-7\n", -7},
        {"\n  42\n", 42}, {",\n", 5},     {"/\n", 5},    {"3*42\n", 42}, {"3*\n", 5},
        {"  \t 9/\n", 9}, {"7 8\n", 7},   {"1 2\n", 1},
    };
    for (const auto& r : rows) {
        input(r.typed);
        std::int32_t value = 5;
        read_free_integer(run, kUnit, value);
        EXPECT_EQ(value, r.expected) << r.typed;
        close_unit(run, kUnit);
    }
}

TEST_F(FreeFormInteger, RejectedForms) {
    // 99999999999 does not fit 32 bits, and a repeat count must be a number above zero; both are
    // reported like a bad character.
    for (std::string typed : {"1.5\n", "12a\n", "x\n", "99999999999\n", "0*4\n", "a*4\n"}) {
        input(typed);
        std::int32_t value = 5;
        EXPECT_EQ(failure_of([&] { read_free_integer(run, kUnit, value); }),
                  "? calver_summary run-time error\n? Illegal character in numeric input\n"
                  "? READ(UNIT=9,...\n")
            << typed;
        close_unit(run, kUnit);
    }
    // Blank lines do not count as an omitted value, so the search runs on into the end of the file
    // and fails there.
    input("\n   \n");
    std::int32_t value = 5;
    EXPECT_EQ(failure_of([&] { read_free_integer(run, kUnit, value); }),
              "? calver_summary run-time error\n? Attempt to read past end of file\n"
              "? READ(UNIT=9,...\n");
}

TEST(Blank, ClearsEveryPosition) {
    char raw[12];
    std::memset(raw, 'x', sizeof raw);
    // The two characters beyond the given size must survive, which shows that nothing is written
    // past it.
    blank(raw, 10);
    EXPECT_EQ(std::string(raw, 12), std::string(10, ' ') + "xx");
    blank(raw, 0);
    text_buffer<10000> line;
    line.assign(std::string(10000, 'z'));
    blank(line);
    EXPECT_EQ(line.view(), std::string(10000, ' '));
    // A mark in the last position shows that the padding after "abc" reaches the end of the
    // buffer.
    line.set(9999, 'e');
    line.assign("abc");
    EXPECT_EQ(line.view(), "abc" + std::string(9997, ' '));
}

}  // namespace
}  // namespace calver::textio::testing
