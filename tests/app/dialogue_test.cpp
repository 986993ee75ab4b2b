#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace {

using calver::testing::describe;
using calver::testing::run_program;
using calver::testing::scratch_dir;
using calver::testing::transcript;

const std::string kListPrompt = "\n Vorlik calver stats list file" + std::string(14, ' ') + "==> ";
const std::string kRecordPrompt = "\n Enter the record to process" + std::string(16, ' ') + "==> ";
const std::string kPressReturn = "Press RETURN to quit the program.";

std::string padded(const std::string& name) {
    return name + std::string(80 - name.size(), ' ');
}

std::string echo(int n, const std::string& name) {
    char count[4];
    std::snprintf(count, sizeof count, "%3d", n);
    return std::string(count) + "  " + padded(name) + "\n";
}

std::string count_line(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%5d", n);
    return "\n Vorlik calver stats files to be read in: " + std::string(text) + "\n";
}

std::string own_failure(const std::string& message, const std::string& where) {
    return "? calver_summary run-time error\n? " + message + "\n? " + where + ",...\n";
}

class Dialogue : public ::testing::Test {
  protected:
    transcript run(const std::string& typed, bool closed = false) {
        return run_program(CALVER_SUMMARY_EXE, dir.path(), typed, closed);
    }
    void expect(const transcript& got, const transcript& want) {
        EXPECT_EQ(got, want) << "got:\n" << describe(got) << "\nwanted:\n" << describe(want);
    }
    scratch_dir dir;
};

// An empty list runs the whole dialogue and ends at the empty extraction.
TEST_F(Dialogue, MissingListFileThenEmptyAnswerThenAnEmptyList) {
    dir.write("runs.txt", "");
    transcript want;
    want.out = kListPrompt + kListPrompt + kListPrompt + count_line(0) + kRecordPrompt +
               "\n For record   7:  nmods =   0\n" + kPressReturn;
    want.err = own_failure("No model rows were found for record 7", "READ(UNIT=8");
    want.status = 255;
    expect(run("missing.txt\n\nruns.txt\n7\n"), want);
    EXPECT_EQ(dir.read("runs_out.txt"),
              "   GPT   MOD   IFYR    CRSQ    CVRE    VRSQ    VRRQ     VRE     VCE\n");
}

TEST_F(Dialogue, ThreeNamesAreEchoedAndCounted) {
    dir.write("runs.txt", "a.txt\nsub/b.txt\nc.txt\n");
    transcript want;
    want.out = kListPrompt + echo(1, "a.txt") + echo(2, "sub/b.txt") + echo(3, "c.txt") +
               count_line(3) + kRecordPrompt + kPressReturn;
    want.err = "? System Error:\n? No such file or directory: a.txt\n? OPEN(UNIT=9,...\n";
    want.status = 255;
    expect(run("runs.txt\n   42   \n"), want);
}

TEST_F(Dialogue, BlankAndLongListLinesAreNamesToo) {
    std::string long_name(90, 'x');
    dir.write("runs.txt", "\n" + long_name + "\r\n");
    transcript want;
    want.out = kListPrompt + echo(1, "") + echo(2, long_name.substr(0, 80)) + count_line(2) +
               kRecordPrompt + kPressReturn;
    want.err = own_failure("Bad file specification", "OPEN(UNIT=9");
    want.status = 255;
    expect(run("runs.txt\n1\n"), want);
}

TEST_F(Dialogue, RecordNumberThatIsNotAnInteger) {
    dir.write("runs.txt", "");
    transcript want;
    want.out = kListPrompt + count_line(0) + kRecordPrompt + kPressReturn;
    want.err = own_failure("Illegal character in numeric input", "READ(UNIT=*");
    want.status = 255;
    expect(run("runs.txt\nseven\n"), want);
}

TEST_F(Dialogue, ClosedInputAtEachPrompt) {
    dir.write("runs.txt", "");
    transcript want;
    want.out = kListPrompt + "\n" + kPressReturn;
    want.err = own_failure("Attempt to read past end of file", "READ(UNIT=*");
    want.status = 255;
    expect(run("", true), want);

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
        transcript got = calver::testing::run_command(
            {"/bin/sh", "-c", std::string("exec \"$0\" ") + r.redirect, CALVER_SUMMARY_EXE},
            dir.path(), "runs.txt\n7\n\n");
        transcript want{
            "", "? System Error:\n? " + std::string(r.message) + "\n? WRITE(UNIT=*,...\n", 255};
        expect(got, want);
    }
    EXPECT_FALSE(dir.exists("runs_out.txt"));
}

TEST_F(Dialogue, MoreThan32RunFiles) {
    std::string list, echoes;
    for (int i = 1; i <= 33; ++i) {
        list += "run" + std::to_string(i) + ".txt\n";
        if (i <= 32) echoes += echo(i, "run" + std::to_string(i) + ".txt");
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
    want.out = kListPrompt +
               " The list-file name leaves no room for a distinct extraction-table name.\n" +
               kListPrompt + count_line(0) + kRecordPrompt + "\n" + kPressReturn;
    want.err = own_failure("Attempt to read past end of file", "READ(UNIT=*");
    want.status = 255;
    expect(run(crowded + "\nruns.txt\n"), want);
    EXPECT_EQ(dir.read(crowded), "");
}

TEST_F(Dialogue, TableLinkedToTheListFileIsRefused) {
    dir.write("runs.txt", "");
    ASSERT_EQ(::symlink("runs.txt", dir.file("runs_out.txt").c_str()), 0);
    transcript want;
    want.out = kListPrompt +
               " The list-file name leaves no room for a distinct extraction-table name.\n" +
               kListPrompt + "\n" + kPressReturn;
    want.err = own_failure("Attempt to read past end of file", "READ(UNIT=*");
    want.status = 255;
    expect(run("runs.txt\n"), want);
    EXPECT_EQ(dir.read("runs.txt"), "");
}

TEST_F(Dialogue, TableIsMadeBesideAListInAnotherFolder) {
    ASSERT_EQ(::mkdir(dir.file("v2.0").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("v2.0/lists").c_str(), 0755), 0);
    dir.write("v2.0/lists/runs", "");
    transcript got = run("v2.0/lists/runs\n3\n");
    EXPECT_EQ(got.status, 255) << describe(got);
    EXPECT_TRUE(dir.exists("v2.0/lists/runs_out.txt"));
}

}  // namespace
