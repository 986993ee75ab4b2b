#include <gtest/gtest.h>

#include <string>

#include "textio/run_end.hpp"
#include "textio/units.hpp"
#include "unit_fixture.hpp"

namespace calver::textio::testing {
namespace {

using UnitsOpen = UnitTest;
using UnitsRead = UnitTest;
using UnitsWrite = UnitTest;
using UnitsPosition = UnitTest;
using UnitsFailure = UnitTest;

TEST_F(UnitsOpen, ErrorExitReportsBlankAndMissingNamesAndCreatesNothing) {
    open_error error;
    EXPECT_FALSE(open_unit(kUnit, "        ", open_status::old, true, &error));
    EXPECT_EQ(error.message, "Bad file specification");
    EXPECT_FALSE(open_unit(kUnit, path("missing.txt"), open_status::old, true, &error));
    EXPECT_EQ(error.error_number, ENOENT);
    EXPECT_FALSE(dir.exists("missing.txt"));
    EXPECT_FALSE(unit_is_connected(kUnit));
}

TEST_F(UnitsOpen, FolderIsRefused) {
    open_error error;
    EXPECT_FALSE(open_unit(kUnit, dir.path(), open_status::old, true, &error));
    EXPECT_EQ(error.error_number, EISDIR);
}

TEST_F(UnitsOpen, NameIsTrimmedOnBothSides) {
    dir.write("a.txt", "x\n");
    EXPECT_TRUE(open_unit(kUnit, "   " + path("a.txt") + "      ", open_status::old, true));
    EXPECT_EQ(next_record(), "x");
}

TEST_F(UnitsOpen, NewNameClosesTheConnectedFileSameNameKeepsPosition) {
    dir.write("a.txt", "a1\na2\n");
    dir.write("b.txt", "b1\n");
    open_new("out.txt");
    write_record(kUnit, "pending", true);
    open_old("a.txt");  // closes out.txt, writing its pending record
    EXPECT_EQ(dir.read("out.txt"), "pending\n");
    EXPECT_EQ(next_record(), "a1");
    open_old("a.txt");
    EXPECT_EQ(next_record(), "a2");
    open_old("b.txt");
    EXPECT_EQ(next_record(), "b1");
}

TEST_F(UnitsOpen, LeadingBlanksMakeAnotherNameTrailingBlanksDoNot) {
    dir.write("a.txt", "a1\na2\n");
    open_old("a.txt");
    EXPECT_EQ(next_record(), "a1");
    ASSERT_TRUE(open_unit(kUnit, path("a.txt") + "    ", open_status::old, true));
    EXPECT_EQ(next_record(), "a2");  // the same connection, where it was
    ASSERT_TRUE(open_unit(kUnit, " " + path("a.txt"), open_status::old, true));
    EXPECT_EQ(next_record(), "a1");  // closed and opened afresh
}

TEST_F(UnitsRead, CarriageReturnsTabsAndMissingLastLineFeed) {
    dir.write("crlf.txt", "one\r\ntwo\r\n\r\nla\rst");
    dir.write("tabs.txt", "a\tb\n\tx\n1234567\t8\n12345678\t9\n");
    open_old("crlf.txt");
    EXPECT_EQ(next_record(), "one");
    EXPECT_EQ(next_record(), "two");
    EXPECT_EQ(next_record(), "");
    EXPECT_EQ(next_record(), "last");
    EXPECT_TRUE(at_end());
    EXPECT_TRUE(at_end());  // and again: the unit stays at its end
    open_old("tabs.txt");
    EXPECT_EQ(next_record(), "a       b");
    EXPECT_EQ(next_record(), "        x");
    EXPECT_EQ(next_record(), "1234567 8");
    EXPECT_EQ(next_record(), "12345678        9");
}

TEST_F(UnitsRead, LinesLongerThanTheReadBlock) {
    std::string huge(3 << 20, 'q');
    dir.write("long.txt", "short\n" + huge + "\nend\n");
    open_old("long.txt");
    EXPECT_EQ(next_record(), "short");
    EXPECT_EQ(next_record(), huge);
    EXPECT_EQ(next_record(), "end");
    EXPECT_TRUE(at_end());
}

TEST_F(UnitsRead, PrefixCooksOnlyTheColumnsAsked) {
    dir.write("p.txt", "\t42 rest of line\nab\n\r1\r2345678\n");
    open_old("p.txt");
    std::string_view prefix;
    ASSERT_TRUE(read_record_prefix(kUnit, 6, prefix, true));
    EXPECT_EQ(prefix, "      ");
    ASSERT_TRUE(read_record_prefix(kUnit, 6, prefix, true));
    EXPECT_EQ(prefix, "ab");
    ASSERT_TRUE(read_record_prefix(kUnit, 6, prefix, true));
    EXPECT_EQ(prefix, "123456");
}

TEST_F(UnitsWrite, ExistingFileIsReplacedOnlyWhenWritten) {
    dir.write("keep.txt", "old contents\nstay\n");
    dir.write("replace.txt", "a much longer old line\nand another\nand a third\n");
    open_new("keep.txt");
    close_unit(kUnit);
    EXPECT_EQ(dir.read("keep.txt"), "old contents\nstay\n");
    open_new("replace.txt");
    write_record(kUnit, "ab", true);
    write_record(kUnit, "c", true);
    close_unit(kUnit);
    EXPECT_EQ(dir.read("replace.txt"), "ab\nc\n");
}

TEST_F(UnitsWrite, BlocksRecordsAndCarriageReturns) {
    // Records that straddle the 8192-byte blocks, one far larger than a block.
    std::string expected;
    open_new("big.txt");
    for (int i = 0; i < 3000; ++i) {
        std::string record(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
        write_record(kUnit, record, true);
        expected += record + "\n";
    }
    std::string huge(20000, 'z');
    write_record(kUnit, huge, true);
    write_record(kUnit, "x\ry\r", false);
    close_unit(kUnit);
    EXPECT_EQ(dir.read("big.txt"), expected + huge + "\nxy");
}

TEST_F(UnitsPosition, BackspaceRereadsTheLastRecord) {
    dir.write("b.txt", "first\nsecond\n\nlast");
    open_old("b.txt");
    backspace_unit(kUnit);  // nothing read yet: no effect
    EXPECT_EQ(next_record(), "first");
    EXPECT_EQ(next_record(), "second");
    backspace_unit(kUnit);
    EXPECT_EQ(next_record(), "second");
    EXPECT_EQ(next_record(), "");
    backspace_unit(kUnit);
    EXPECT_EQ(next_record(), "");
    EXPECT_EQ(next_record(), "last");
    EXPECT_TRUE(at_end());
    backspace_unit(kUnit);  // back before the end of file only
    EXPECT_TRUE(at_end());
    backspace_unit(kUnit);
    backspace_unit(kUnit);
    EXPECT_EQ(next_record(), "last");
}

TEST_F(UnitsPosition, RewindDeliversTheFirstLineAgain) {
    dir.write("r.txt", "1\n2\n");
    open_old("r.txt");
    EXPECT_EQ(next_record(), "1");
    EXPECT_EQ(next_record(), "2");
    EXPECT_TRUE(at_end());
    rewind_unit(kUnit);
    EXPECT_EQ(next_record(), "1");
}

TEST_F(UnitsPosition, WritingAfterRewindCutsTheFile) {
    open_new("w.txt");
    write_record(kUnit, "one", true);
    write_record(kUnit, "two", true);
    rewind_unit(kUnit);
    EXPECT_EQ(next_record(), "one");
    write_record(kUnit, "2", true);  // after a read: written from there, the rest cut
    close_unit(kUnit);
    EXPECT_EQ(dir.read("w.txt"), "one\n2\n");
}

TEST_F(UnitsFailure, EndOfFileWithoutExitEndsTheRun) {
    dir.write("e.txt", "only\n");
    open_old("e.txt");
    next_record();
    EXPECT_EXIT(
        {
            with_closed_input();
            std::string_view r;
            read_record(kUnit, r, false);
        },
        ::testing::ExitedWithCode(255),
        "^\\? calver_summary run-time error\n\\? Attempt to read past end of file\n"
        "\\? READ\\(UNIT=9,...\n$");
}

TEST_F(UnitsFailure, OldOnAFileThisConnectionCreated) {
    open_new("made.txt");
    EXPECT_EXIT(
        {
            with_closed_input();
            open_unit(kUnit, path("made.txt"), open_status::old);
        },
        ::testing::ExitedWithCode(255),
        "^\\? calver_summary run-time error\n\\? Specifications in OPEN statement must match "
        "currently open file\n\\? OPEN\\(UNIT=9,...\n$");
}

TEST_F(UnitsFailure, FailureKeepsEveryCompletedRecord) {
    open_new("kept.txt", 8);
    write_record(8, "written before", true);
    EXPECT_EXIT(
        {
            with_closed_input();
            io_failure("boom", "WRITE", 8);
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(dir.read("kept.txt"), "written before\n");
}

TEST_F(UnitsFailure, SystemErrorNamesTheFile) {
    EXPECT_EXIT(
        {
            with_closed_input();
            open_unit(kUnit, path("absent.txt"), open_status::old);
        },
        ::testing::ExitedWithCode(255),
        "^\\? System Error:\n\\? No such file or directory: .*/absent.txt\n\\? "
        "OPEN\\(UNIT=9,...\n$");
}

TEST_F(UnitsFailure, StopWritesPendingOutputAndExitsZero) {
    open_new("stop.txt", 8);
    write_record(8, "last words", true);
    EXPECT_EXIT(stop_run(" "), ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(dir.read("stop.txt"), "last words\n");
}

}  // namespace
}  // namespace calver::textio::testing
