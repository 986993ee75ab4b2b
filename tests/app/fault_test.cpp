// Real faults met by the built program: a full disk, permissions, folders where
// files are expected. Each test checks the whole outcome: the three failure
// lines, the exit status, the console, and what every file holds afterwards,
// against a clean run of the same data.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "run_files.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// Everything a clean run of the complete data set shows and writes.
struct reference_run {
    transcript shown;
    std::map<std::string, std::string> files;
};

const reference_run& clean_run() {
    static const reference_run reference = [] {
        scratch_dir dir;
        dir.write(kListFile, "run.txt\n");
        dir.write("run.txt", run_file(2400));
        reference_run r;
        r.shown = run_program(CALVER_SUMMARY_EXE, dir.path(), kAnswers);
        r.files[kExtractionTable] = dir.read(kExtractionTable);
        for (const auto& t : kStatisticTables)
            r.files[t] = dir.read(t);
        r.files[kSummaryFile] = dir.read(kSummaryFile);
        return r;
    }();
    return reference;
}

// The console of the clean run up to and including `last_line`.
std::string shown_through(const std::string& last_line) {
    const std::string& out = clean_run().shown.out;
    return out.substr(0, out.find(last_line) + last_line.size());
}

// The console of the clean run without the closing pause line.
std::string shown_before_pause() {
    const std::string& out = clean_run().shown.out;
    return out.substr(0, out.size() - kPauseLine.size());
}

class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(clean_run().shown.status, 0) << describe(clean_run().shown);
        dir.write(kListFile, "run.txt\n");
        dir.write("run.txt", run_file(2400));
    }
    void TearDown() override {
        if (!mounted.empty()) ::umount(mounted.c_str());
    }

    // A tmpfs of `size` as the current folder; the list and run files stay
    // outside it (the run file behind a link, which takes no data page), so
    // only the tables and the summary compete for its space.
    bool mount_small_disk(const std::string& name, const std::string& size) {
        std::string where = dir.file(name);
        ::mkdir(where.c_str(), 0755);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
            return false;
        }
        mounted = where;
        return ::symlink(dir.file("run.txt").c_str(), (where + "/run.txt").c_str()) == 0;
    }

    // Runs the program as the unprivileged user `nobody`, or says why it cannot.
    transcript run_as_nobody(const std::string& folder, const std::string& input) {
        return run_command({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                            CALVER_SUMMARY_EXE},
                           folder, input);
    }
    bool can_run_as_nobody() {
        if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) return false;
        ::chmod(dir.path().c_str(), 0777);
        return run_as_nobody(dir.path(), "").status == 255;  // ended at the first prompt
    }

    void expect_shown(const transcript& got, const std::string& out, const std::string& err) {
        EXPECT_TRUE(same_transcript(got, {out, err, 255}));
    }
    void expect_file(const std::string& path, const std::string& name) {
        EXPECT_EQ(read_file(path), clean_run().files.at(name)) << name;
    }

    scratch_dir dir;
    std::string mounted;
};

TEST_F(Faults, DiskFullWhileWritingTheTables) {
    // Each table of 3 models and 2400 replicates takes 15 pages: two fit, the
    // third gets its first 8192-byte block and no more.
    if (!mount_small_disk("disk", "128k")) GTEST_SKIP() << "cannot mount a tmpfs here";
    transcript got = run_program(CALVER_SUMMARY_EXE, mounted, dir.file(kListFile) + "\n7\n\n");
    expect_shown(got, shown_through(model_count_line(kTestRecord, 3)) + kPressReturn,
                 system_failure("No space left on device", "WRITE(UNIT=9"));
    expect_file(dir.file(kExtractionTable), kExtractionTable);
    expect_file(mounted + "/" + kStatisticTables[0], kStatisticTables[0]);
    expect_file(mounted + "/" + kStatisticTables[1], kStatisticTables[1]);
    std::string partial = read_file(mounted + "/" + kStatisticTables[2]);
    EXPECT_EQ(partial.size(), 8192u);
    EXPECT_EQ(partial, clean_run().files.at(kStatisticTables[2]).substr(0, partial.size()));
    for (int t = 3; t < kStatistics; ++t)
        EXPECT_NE(::access((mounted + "/" + kStatisticTables[t]).c_str(), F_OK), 0);
}

TEST_F(Faults, DiskFullWhileWritingTheSummary) {
    // Six tables of 15 pages fill 90 pages exactly; the summary gets none.
    if (!mount_small_disk("disk", std::to_string(90 * 4096))) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    transcript got = run_program(CALVER_SUMMARY_EXE, mounted, dir.file(kListFile) + "\n7\n\n");
    expect_shown(got, shown_before_pause() + kPressReturn,
                 system_failure("No space left on device", "CLOSE(UNIT=9"));
    expect_file(dir.file(kExtractionTable), kExtractionTable);
    for (const auto& t : kStatisticTables)
        expect_file(mounted + "/" + t, t);
    EXPECT_EQ(read_file(mounted + "/" + kSummaryFile), "");
}

TEST_F(Faults, UnreadableRunFile) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    dir.write(kListFile, "run.txt\nlocked.txt\n");
    dir.write("locked.txt", run_file(3));
    ::chmod(dir.file("locked.txt").c_str(), 0);
    transcript got = run_as_nobody(dir.path(), kAnswers);
    expect_shown(
        got, opening_dialogue({"run.txt", "locked.txt"}) + opened_line("run.txt") + kPressReturn,
        run_file_not_opened_hint("locked.txt", 2, folder_as_shown(dir.path()), false) +
            system_failure("Permission denied: locked.txt", "OPEN(UNIT=9"));
    expect_file(dir.file(kExtractionTable), kExtractionTable);  // every row of the readable file
}

TEST_F(Faults, CurrentFolderThatCannotBeWritten) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    ::chmod(dir.path().c_str(), 0555);
    transcript got = run_as_nobody(dir.path(), kAnswers);
    ::chmod(dir.path().c_str(), 0755);
    expect_shown(got, kListPrompt + kPressReturn,
                 system_failure("Permission denied: " + kExtractionTable, "OPEN(UNIT=8"));
    EXPECT_FALSE(dir.exists(kExtractionTable));
}

TEST_F(Faults, ExistingTableThatCanOnlyBeRead) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    dir.write(kStatisticTables[2], "kept as it was\n");
    ::chmod(dir.file(kStatisticTables[2]).c_str(), 0444);
    transcript got = run_as_nobody(dir.path(), kAnswers);
    expect_shown(got, shown_through(model_count_line(kTestRecord, 3)) + kPressReturn,
                 own_failure("File not open for write", "WRITE(UNIT=9"));
    expect_file(dir.file(kExtractionTable), kExtractionTable);
    expect_file(dir.file(kStatisticTables[0]), kStatisticTables[0]);
    expect_file(dir.file(kStatisticTables[1]), kStatisticTables[1]);
    EXPECT_EQ(dir.read(kStatisticTables[2]), "kept as it was\n");
    EXPECT_FALSE(dir.exists(kStatisticTables[3]));
}

TEST_F(Faults, ExistingSummaryThatCanOnlyBeRead) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    dir.write(kSummaryFile, "an older summary\n");
    ::chmod(dir.file(kSummaryFile).c_str(), 0444);
    transcript got = run_as_nobody(dir.path(), kAnswers);
    expect_shown(got, shown_before_pause() + kPressReturn,
                 own_failure("File not open for write", "WRITE(UNIT=9"));
    for (const auto& t : kStatisticTables)
        expect_file(dir.file(t), t);
    EXPECT_EQ(dir.read(kSummaryFile), "an older summary\n");
}

TEST_F(Faults, FolderGivenWhereAFileIsExpected) {
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write(kListFile, "sub\n");
    transcript got = run_program(CALVER_SUMMARY_EXE, dir.path(), "sub\n" + kAnswers);
    expect_shown(got, kListPrompt + opening_dialogue({"sub"}) + kPressReturn,
                 list_file_not_opened_line("sub", "Is a directory") +
                     run_file_not_opened_hint("sub", 1, folder_as_shown(dir.path()), false) +
                     system_failure("Is a directory: sub", "OPEN(UNIT=9"));
}

}  // namespace
}  // namespace calver::testing
