/*
 * Checks file units from opening to failure, using real files in a scratch folder. A unit carries
 * its connected name, its position and its pending output from one call to the next, so the order
 * of calls within a test is what is being tested. Files that were written are inspected once a
 * close, a change of name, a stop or the end of the run context has brought the output to disk.
 * The later tests build run contexts of their own, with other console descriptors or another base
 * folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "textio/run_end.hpp"
#include "textio/statements.hpp"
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
    // With an error object passed, the open returns false instead of raising. A name of nothing
    // but blanks has no system error behind it, so the message is what gets checked.
    EXPECT_FALSE(open_unit(run, kUnit, "        ", open_status::old, true, &error));
    EXPECT_EQ(error.message, "Bad file specification");
    EXPECT_FALSE(open_unit(run, kUnit, path("missing.txt"), open_status::old, true, &error));
    EXPECT_EQ(error.error_number, ENOENT);
    EXPECT_FALSE(dir.exists("missing.txt"));
    EXPECT_FALSE(unit_is_connected(run, kUnit));
}

TEST_F(UnitsOpen, FolderIsRefused) {
    open_error error;
    // The system lets a folder be opened for reading, so a successful system open alone would not
    // be enough to accept the name.
    EXPECT_FALSE(open_unit(run, kUnit, dir.path(), open_status::old, true, &error));
    EXPECT_EQ(error.error_number, EISDIR);
}

TEST_F(UnitsOpen, NameIsTrimmedOnBothSides) {
    dir.write("a.txt", "x\n");
    EXPECT_TRUE(open_unit(run, kUnit, "   " + path("a.txt") + "      ", open_status::old, true));
    EXPECT_EQ(next_record(), "x");
}

TEST_F(UnitsOpen, NewNameClosesTheConnectedFileSameNameKeepsPosition) {
    dir.write("a.txt", "a1\na2\n");
    dir.write("b.txt", "b1\n");
    open_new("out.txt");
    write_record(run, kUnit, "pending", true);
    open_old("a.txt");  // closes out.txt, writing its pending record
    EXPECT_EQ(dir.read("out.txt"), "pending\n");
    EXPECT_EQ(next_record(), "a1");
    // Opening the connected name again is not a rewind: reading goes on with a2.
    open_old("a.txt");
    EXPECT_EQ(next_record(), "a2");
    open_old("b.txt");
    EXPECT_EQ(next_record(), "b1");
}

// Both spellings lead to the same file, because blanks on either side are trimmed to find it. The
// test for "already connected" is stricter: it ignores trailing blanks but counts leading ones.
TEST_F(UnitsOpen, LeadingBlanksMakeAnotherNameTrailingBlanksDoNot) {
    dir.write("a.txt", "a1\na2\n");
    open_old("a.txt");
    EXPECT_EQ(next_record(), "a1");
    ASSERT_TRUE(open_unit(run, kUnit, path("a.txt") + "    ", open_status::old, true));
    EXPECT_EQ(next_record(), "a2");  // the same connection, where it was
    ASSERT_TRUE(open_unit(run, kUnit, " " + path("a.txt"), open_status::old, true));
    EXPECT_EQ(next_record(), "a1");  // closed and opened afresh
}

TEST_F(UnitsRead, CarriageReturnsTabsAndMissingLastLineFeed) {
    // Carriage returns vanish even in the middle of a line, and a last line without a line feed is
    // still a record.
    dir.write("crlf.txt", "one\r\ntwo\r\n\r\nla\rst");
    // Tab stops are eight columns apart: after seven characters a tab adds one blank, after eight
    // it adds eight, and the next character lands in column 9 or 17.
    dir.write("tabs.txt", "a\tb\n\tx\n1234567\t8\n12345678\t9\n");
    open_old("crlf.txt");
    EXPECT_EQ(next_record(), "one");
    EXPECT_EQ(next_record(), "two");
    EXPECT_EQ(next_record(), "");
    EXPECT_EQ(next_record(), "last");
    EXPECT_TRUE(at_end());
    EXPECT_TRUE(at_end());  // and again: the unit stays at its end
    // A new name on the same unit also clears the end-of-file state left by the first file.
    open_old("tabs.txt");
    EXPECT_EQ(next_record(), "a       b");
    EXPECT_EQ(next_record(), "        x");
    EXPECT_EQ(next_record(), "1234567 8");
    EXPECT_EQ(next_record(), "12345678        9");
}

TEST_F(UnitsRead, LinesLongerThanTheReadBlock) {
    // 3 << 20 is 3,145,728 characters, so the record has to be put together from several reads,
    // and the short line after it must still be found.
    std::string huge(3 << 20, 'q');
    dir.write("long.txt", "short\n" + huge + "\nend\n");
    open_old("long.txt");
    EXPECT_EQ(next_record(), "short");
    EXPECT_EQ(next_record(), huge);
    EXPECT_EQ(next_record(), "end");
    EXPECT_TRUE(at_end());
}

TEST_F(UnitsRead, PrefixCooksOnlyTheColumnsAsked) {
    // The tab reaches column 9, so the first six columns are all blank. "ab" comes back two
    // characters long, without padding, and carriage returns take up no column. Each call uses up
    // its whole line, however little of it was asked for.
    dir.write("p.txt", "\t42 rest of line\nab\n\r1\r2345678\n");
    open_old("p.txt");
    std::string_view prefix;
    ASSERT_TRUE(read_record_prefix(run, kUnit, 6, prefix, true));
    EXPECT_EQ(prefix, "      ");
    ASSERT_TRUE(read_record_prefix(run, kUnit, 6, prefix, true));
    EXPECT_EQ(prefix, "ab");
    ASSERT_TRUE(read_record_prefix(run, kUnit, 6, prefix, true));
    EXPECT_EQ(prefix, "123456");
}

TEST_F(UnitsWrite, ExistingFileIsReplacedOnlyWhenWritten) {
    dir.write("keep.txt", "old contents\nstay\n");
    dir.write("replace.txt", "a much longer old line\nand another\nand a third\n");
    // Opening and closing without a write must leave the old contents alone, so the file may not
    // be emptied at the open.
    open_new("keep.txt");
    close_unit(run, kUnit);
    EXPECT_EQ(dir.read("keep.txt"), "old contents\nstay\n");
    // The new text is shorter than the old, so any old text left behind the second record would
    // show.
    open_new("replace.txt");
    write_record(run, kUnit, "ab", true);
    write_record(run, kUnit, "c", true);
    close_unit(run, kUnit);
    EXPECT_EQ(dir.read("replace.txt"), "ab\nc\n");
}

TEST_F(UnitsWrite, BlocksRecordsAndCarriageReturns) {
    // Records that straddle the 8192-byte blocks, one far larger than a block.
    std::string expected;
    open_new("big.txt");
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 0 to 96, so empty records are included and the block boundaries fall at
        // many different places within a record.
        std::string record(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
        write_record(run, kUnit, record, true);
        expected += record + "\n";
    }
    // 20000 characters are more than two blocks of 8192, whatever the fill of the current block.
    std::string huge(20000, 'z');
    write_record(run, kUnit, huge, true);
    // Carriage returns are dropped on output too, and without a line end the file closes on "xy"
    // with no line feed.
    write_record(run, kUnit, "x\ry\r", false);
    close_unit(run, kUnit);
    EXPECT_EQ(dir.read("big.txt"), expected + huge + "\nxy");
}

TEST_F(UnitsPosition, BackspaceRereadsTheLastRecord) {
    dir.write("b.txt", "first\nsecond\n\nlast");
    open_old("b.txt");
    backspace_unit(run, kUnit);  // nothing read yet: no effect
    EXPECT_EQ(next_record(), "first");
    EXPECT_EQ(next_record(), "second");
    backspace_unit(run, kUnit);
    EXPECT_EQ(next_record(), "second");
    EXPECT_EQ(next_record(), "");
    // An empty line is a record like the others, so this steps back over it and not over "second".
    backspace_unit(run, kUnit);
    EXPECT_EQ(next_record(), "");
    EXPECT_EQ(next_record(), "last");
    EXPECT_TRUE(at_end());
    backspace_unit(run, kUnit);  // back before the end of file only
    EXPECT_TRUE(at_end());
    // The end has just been met again, so the first backspace undoes that and the second one steps
    // over "last", even though that line has no line feed.
    backspace_unit(run, kUnit);
    backspace_unit(run, kUnit);
    EXPECT_EQ(next_record(), "last");
}

TEST_F(UnitsPosition, RewindDeliversTheFirstLineAgain) {
    dir.write("r.txt", "1\n2\n");
    open_old("r.txt");
    EXPECT_EQ(next_record(), "1");
    EXPECT_EQ(next_record(), "2");
    EXPECT_TRUE(at_end());
    // Rewinding also clears the end-of-file state, so the next read succeeds.
    rewind_unit(run, kUnit);
    EXPECT_EQ(next_record(), "1");
}

TEST_F(UnitsPosition, WritingAfterRewindCutsTheFile) {
    open_new("w.txt");
    write_record(run, kUnit, "one", true);
    write_record(run, kUnit, "two", true);
    // The unit turns from writing to reading here, so both records must be readable although the
    // file was never closed.
    rewind_unit(run, kUnit);
    EXPECT_EQ(next_record(), "one");
    write_record(run, kUnit, "2", true);  // after a read: written from there, the rest cut
    close_unit(run, kUnit);
    EXPECT_EQ(dir.read("w.txt"), "one\n2\n");
}

TEST_F(UnitsFailure, EndOfFileWithoutExitRaisesTheFailure) {
    dir.write("e.txt", "only\n");
    open_old("e.txt");
    next_record();
    // The last argument decides what the end of the file does: true returns false to the caller,
    // and false raises the failure, which names the statement and the unit.
    EXPECT_EQ(failure_of([&] {
                  std::string_view r;
                  read_record(run, kUnit, r, false);
              }),
              "? calver_summary run-time error\n? Attempt to read past end of file\n"
              "? READ(UNIT=9,...\n");
}

TEST_F(UnitsFailure, OldOnAFileThisConnectionCreated) {
    open_new("made.txt");
    // The name matches the connected file, but that file did not exist before this connection, so
    // asking for an old file contradicts it. A file that was there beforehand can be reopened as
    // old.
    EXPECT_EQ(failure_of([&] { open_unit(run, kUnit, path("made.txt"), open_status::old); }),
              "? calver_summary run-time error\n? Specifications in OPEN statement must match "
              "currently open file\n? OPEN(UNIT=9,...\n");
}

TEST_F(UnitsFailure, SystemErrorNamesTheFile) {
    // A system error brings its own first line, and the header that failure_of passes is not
    // shown.
    EXPECT_EQ(failure_of([&] { open_unit(run, kUnit, path("absent.txt"), open_status::old); }),
              "? System Error:\n? No such file or directory: " + path("absent.txt") +
                  "\n? OPEN(UNIT=9,...\n");
}

// The interactive end of a failed run, on a console of files: every completed
// record kept, the console's line ended, the three lines on the error stream,
// the RETURN prompt, one line waited for, status 255.
TEST_F(UnitsFailure, FinishedFailureKeepsEveryCompletedRecord) {
    // An empty file stands in for the keyboard, so the wait for RETURN meets the end of input at
    // once and the test cannot hang.
    dir.write("typed.txt", "");
    int in = ::open(path("typed.txt").c_str(), O_RDONLY);
    int out = ::open(path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    {
        // This context lives in an inner block so that it is gone before its three descriptors are
        // closed below.
        run_context console_run(console_streams{in, out, err}, kCurrentFolder);
        ASSERT_TRUE(open_unit(console_run, 8, path("kept.txt"), open_status::unknown, true));
        write_record(console_run, 8, "written before", true);
        // '$' leaves the console in the middle of a line, which is why out.txt has a line end
        // between the two prompts.
        write_layout(console_run, console, layout("('prompt ==> ',$)"));
        const layout whole_line("(a)");
        try {
            // Declared inside the try block, the statement is destroyed while the failure travels
            // to the handler. It never reached finish(), so "being built" must not appear in
            // kept.txt.
            output_statement statement(console_run, 8, whole_line);
            statement << std::string_view("being built");
            io_failure(failure_cause::program, "boom", "WRITE", 8);
        } catch (const run_failure& failure) {
            finish_failed_run(console_run, failure, kOwnHeader);
        }
        EXPECT_FALSE(unit_is_connected(console_run, 8));
    }
    ::close(in);
    ::close(out);
    ::close(err);
    EXPECT_EQ(dir.read("kept.txt"), "written before\n");
    EXPECT_EQ(dir.read("out.txt"), "prompt ==> \nPress RETURN to quit the program.");
    EXPECT_EQ(dir.read("err.txt"), "? calver_summary run-time error\n? boom\n? WRITE(UNIT=8,...\n");
}

TEST_F(UnitsFailure, StopWritesPendingOutputAndClosesEveryFile) {
    open_new("stop.txt", 8);
    write_record(run, 8, "last words", true);
    // Control comes back to the caller, so the effects of stopping can be checked in the same
    // process.
    stop_run(run, " ");
    EXPECT_FALSE(unit_is_connected(run, 8));
    EXPECT_EQ(dir.read("stop.txt"), "last words\n");
}

TEST_F(UnitsFailure, ContextKeepsWhatWasWrittenWhenDestroyed) {
    {
        // No close_unit is called here: the end of the block destroys the context, and that alone
        // must write the pending record.
        run_context other;
        ASSERT_TRUE(open_unit(other, 8, path("left.txt"), open_status::unknown, true));
        write_record(other, 8, "pending", true);
    }
    EXPECT_EQ(dir.read("left.txt"), "pending\n");
}

// Two contexts share no units: the same unit number names two files.
TEST_F(UnitsOpen, ContextsHaveUnitsOfTheirOwn) {
    dir.write("a.txt", "a1\n");
    dir.write("b.txt", "b1\n");
    run_context other;
    open_old("a.txt");
    ASSERT_TRUE(open_unit(other, kUnit, path("b.txt"), open_status::old, true));
    EXPECT_EQ(next_record(), "a1");
    std::string_view record;
    ASSERT_TRUE(read_record(other, kUnit, record, true));
    EXPECT_EQ(record, "b1");
    // Closing the unit in one context must leave the same number connected in the other.
    close_unit(other, kUnit);
    EXPECT_TRUE(unit_is_connected(run, kUnit));
}

// Relative names resolve against the context's folder, not the process's.
TEST_F(UnitsOpen, RelativeNamesResolveAgainstTheContextsFolder) {
    dir.write("here.txt", "found\n");
    // Relative names are looked up through this descriptor, so it has to stay open for as long as
    // the context exists; the test closes it after the block.
    int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    {
        run_context in_folder(console_streams{}, folder);
        ASSERT_TRUE(open_unit(in_folder, kUnit, "  here.txt  ", open_status::old, true));
        std::string_view record;
        ASSERT_TRUE(read_record(in_folder, kUnit, record, true));
        EXPECT_EQ(record, "found");
        ASSERT_TRUE(open_unit(in_folder, 8, "made.txt", open_status::unknown, true));
        write_record(in_folder, 8, "x", true);
        // Files are compared, not spellings: a relative name and an absolute one with a leading
        // blank count as the same.
        EXPECT_TRUE(names_same_file(in_folder, "here.txt", " " + path("here.txt")));
        EXPECT_FALSE(names_same_file(in_folder, "here.txt", "made.txt"));
    }
    ::close(folder);
    EXPECT_EQ(dir.read("made.txt"), "x\n");
}

}  // namespace
}  // namespace calver::textio::testing
