/*
 * Runs the built program in a scratch folder with typed answers and compares standard output,
 * standard error and exit status with a transcript put together from expected lines. The cases
 * follow the order of the dialogue: the list-file prompt, the echoed names and their count, the
 * record prompt, and the closing prompt that also appears after a failure. Nearly every list is
 * empty or names files that do not exist, so these runs end with status 255, and the point where
 * each stops shows which steps came before it.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

const std::string kNoRoomForTable =
    " The list-file name leaves no room for a distinct extraction-table name.\n";

class Dialogue : public ::testing::Test {
  protected:
    transcript run(const std::string& typed, bool closed = false) {
        return run_program(CALVER_SUMMARY_EXE, dir.path(), typed, closed);
    }
    void expect(const transcript& got, const transcript& want) {
        EXPECT_TRUE(same_transcript(got, want));
    }
    // GoogleTest builds a new fixture for each test, so files never pass from one test to another,
    // but several runs inside one test share this folder.
    scratch_dir dir;
};

// An empty list runs the whole dialogue and ends at the empty extraction. A
// name that does not open brings the prompt back, and standard error says why.
TEST_F(Dialogue, MissingListFileThenEmptyAnswerThenAnEmptyList) {
    dir.write("runs.txt", "");
    transcript want;
    // One list prompt for each answer: the missing name, the empty line, and runs.txt, which
    // opens.
    want.out = kListPrompt + kListPrompt + kListPrompt + count_line(0) + kRecordPrompt +
               model_count_line(7, 0) + kPressReturn;
    want.err = list_file_not_opened_line("missing.txt") + no_list_file_name_line() +
               empty_list_hint() + own_failure(no_model_rows(7), "READ(UNIT=8");
    want.status = 255;
    expect(run("missing.txt\n\nruns.txt\n7\n"), want);
    // The table already exists with its header when the run fails for lack of rows.
    EXPECT_EQ(dir.read("runs_out.txt"), kExtractionTableHeader);
}

TEST_F(Dialogue, ThreeNamesAreEchoedAndCounted) {
    dir.write("runs.txt", "a.txt\nsub/b.txt\nc.txt\n");
    transcript want;
    want.out = kListPrompt + echo_line(1, "a.txt") + echo_line(2, "sub/b.txt") +
               echo_line(3, "c.txt") + count_line(3) + kRecordPrompt + kPressReturn;
    // None of the three files exists. All are still echoed and counted, and the record number is
    // read, blanks around it included, before the first one is opened and fails.
    want.err = run_file_not_opened_hint("a.txt", 1, folder_as_shown(dir.path())) +
               system_failure("No such file or directory: a.txt", "OPEN(UNIT=9");
    want.status = 255;
    expect(run("runs.txt\n   42   \n"), want);
}

TEST_F(Dialogue, BlankAndLongListLinesAreNamesToo) {
    std::string long_name(90, 'x');
    dir.write("runs.txt", "\n" + long_name + "\r\n");
    transcript want;
    // The blank line counts as name 1 and the 90-character name is echoed as its first 80. Opening
    // then stops at the blank name, so the long one is never tried.
    want.out = kListPrompt + echo_line(1, "") + echo_line(2, long_name.substr(0, 80)) +
               count_line(2) + kRecordPrompt + kPressReturn;
    want.err = blank_list_line_hint(1) + own_failure("Bad file specification", "OPEN(UNIT=9");
    want.status = 255;
    expect(run("runs.txt\n1\n"), want);
}

// A typed list-file name is cut to 80 characters as well. When what is left
// does not open, the console says so before asking again; a name that is not
// longer than 80 once its trailing blanks are gone brings the prompt back
// with only the note on standard error, as any name that does not open.
TEST_F(Dialogue, TypedListFileNameLongerThan80Characters) {
    dir.write("runs.txt", "");
    struct row {
        std::string what;
        std::string typed;
        std::string shown;  // between the two prompts
        std::string tried;  // the name that did not open
    };
    // 6 + 74 characters make exactly 80.
    const std::string first_80 = "lists/" + std::string(74, 'd');
    const std::string first_77 = first_80.substr(0, 77);
    // In the second row 77 characters and 3 blanks fill the 80 columns, so "tail.txt" is lost and
    // the name tried has 77. In the third only blanks are lost, so no cut is announced.
    const std::vector<row> rows = {
        {"cut in a word", first_80 + "_more.txt", list_name_cut_line(first_80), first_80},
        {"cut after blanks", first_77 + "   tail.txt", list_name_cut_line(first_77), first_77},
        {"only blanks after column 80", first_80 + "     ", "", first_80},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        transcript want;
        want.out = kListPrompt + r.shown + kListPrompt + count_line(0) + kRecordPrompt +
                   model_count_line(7, 0) + kPressReturn;
        want.err = list_file_not_opened_line(r.tried) + empty_list_hint() +
                   own_failure(no_model_rows(7), "READ(UNIT=8");
        want.status = 255;
        expect(run(r.typed + "\nruns.txt\n7\n"), want);
    }
}

TEST_F(Dialogue, RecordNumberThatIsNotAnInteger) {
    dir.write("runs.txt", "");
    transcript want;
    // The model count line is absent: the run stops while reading the answer.
    want.out = kListPrompt + count_line(0) + kRecordPrompt + kPressReturn;
    want.err = own_failure(kIllegalCharacter, "READ(UNIT=*");
    want.status = 255;
    expect(run("runs.txt\nseven\n"), want);
}

TEST_F(Dialogue, ClosedInputAtEachPrompt) {
    dir.write("runs.txt", "");
    transcript want;
    want.out = kListPrompt + "\n" + kPressReturn;
    want.err = own_failure(kPastEndOfFile, "READ(UNIT=*");
    want.status = 255;
    expect(run("", true), want);

    // The error text and status are kept from the first run: input that ends at the record prompt
    // fails in the same way as at the list prompt.
    want.out = kListPrompt + count_line(0) + kRecordPrompt + "\n" + kPressReturn;
    expect(run("runs.txt\n"), want);
}

// Output that cannot be shown is a failed write, never a silent success.
TEST_F(Dialogue, ConsoleThatCannotBeWritten) {
    dir.write("runs.txt", "");
    struct row {
        const char* redirect;
        const char* message;
    };
    for (const row r :
         {row{"> /dev/full", "No space left on device"}, row{">&-", "Bad file descriptor"}}) {
        // The shell takes the program's path as $0, so it needs no quoting inside the command
        // text, and exec puts the program in the shell's place, so the status is the program's
        // own.
        transcript got = run_command(
            {"/bin/sh", "-c", std::string("exec \"$0\" ") + r.redirect, CALVER_SUMMARY_EXE},
            dir.path(), "runs.txt\n7\n\n");
        transcript want{"", system_failure(r.message, "WRITE(UNIT=*"), 255};
        expect(got, want);
    }
    // The first prompt already fails to be written, so the run ends before any table is made.
    EXPECT_FALSE(dir.exists("runs_out.txt"));
}

TEST_F(Dialogue, MoreThan32RunFiles) {
    std::string list, echoes;
    for (int i = 1; i <= 33; ++i) {
        list += "run" + std::to_string(i) + ".txt\n";
        // The 33rd name is refused before it is echoed, and neither the count nor the record
        // prompt follows.
        if (i <= 32) echoes += echo_line(i, "run" + std::to_string(i) + ".txt");
    }
    dir.write("runs.txt", list);
    transcript want;
    want.out = kListPrompt + echoes + kPressReturn;
    want.err =
        own_failure("The list file names more than 32 run files; the limit is 32", "READ(UNIT=10");
    want.status = 255;
    expect(run("runs.txt\n1\n"), want);
}

TEST_F(Dialogue, ListFileThatLeavesNoRoomForTheTableName) {
    std::string crowded(80, 'r');
    dir.write(crowded, "");
    dir.write("runs.txt", "");
    transcript want;
    // The crowded file does open, but its 80 characters leave no column for "_out.txt". The
    // refusal goes to standard output and the list prompt returns; standard error holds only the
    // later end of input.
    want.out = kListPrompt + kNoRoomForTable + kListPrompt + count_line(0) + kRecordPrompt + "\n" +
               kPressReturn;
    want.err = own_failure(kPastEndOfFile, "READ(UNIT=*");
    want.status = 255;
    expect(run(crowded + "\nruns.txt\n"), want);
    EXPECT_EQ(dir.read(crowded), "");
}

TEST_F(Dialogue, TableLinkedToTheListFileIsRefused) {
    dir.write("runs.txt", "");
    // The derived name differs from the list's in text but leads to the same file, so writing the
    // table would overwrite the list.
    ASSERT_EQ(::symlink("runs.txt", dir.file("runs_out.txt").c_str()), 0);
    transcript want;
    want.out = kListPrompt + kNoRoomForTable + kListPrompt + "\n" + kPressReturn;
    want.err = own_failure(kPastEndOfFile, "READ(UNIT=*");
    want.status = 255;
    expect(run("runs.txt\n"), want);
    // The list was empty, so even a table header written through the link would show here.
    EXPECT_EQ(dir.read("runs.txt"), "");
}

TEST_F(Dialogue, TableIsMadeBesideAListInAnotherFolder) {
    ASSERT_EQ(::mkdir(dir.file("v2.0").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("v2.0/lists").c_str(), 0755), 0);
    // The only "." is in a folder name, so the suffix goes after "runs" and the table lands in the
    // same folder.
    dir.write("v2.0/lists/runs", "");
    transcript got = run("v2.0/lists/runs\n3\n");
    EXPECT_EQ(got.status, 255) << describe(got);
    EXPECT_TRUE(dir.exists("v2.0/lists/runs_out.txt"));
}

}  // namespace
}  // namespace calver::testing
