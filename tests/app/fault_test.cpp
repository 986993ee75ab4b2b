// Real faults met by the built program: a full disk, permissions, folders where
// files are expected. Each test checks the whole outcome: the three failure
// lines, the exit status, the console, and what every file holds afterwards,
// against a clean run of the same data.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "run_files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

const std::array<std::string, 6> kTables = {
    "TOLK_CalVer_Stats_CRSQ.txt", "TOLK_CalVer_Stats_CVRE.txt", "TOLK_CalVer_Stats_VRSQ.txt",
    "TOLK_CalVer_Stats_VRRQ.txt", "TOLK_CalVer_Stats_VRE.txt",  "TOLK_CalVer_Stats_VCE.txt"};
const std::string kSummary = "Vorlik_CalVer_Stats_Summary.txt";
const std::string kPressReturn = "Press RETURN to quit the program.";
const std::string kListPrompt = "\n Vorlik calver stats list file" + std::string(14, ' ') + "==> ";
const std::string kAnswers = "runs.txt\n7\n\n";

std::string system_failure(const std::string& message, const std::string& where) {
    return "? System Error:\n? " + message + "\n? " + where + ",...\n";
}
std::string own_failure(const std::string& message, const std::string& where) {
    return "? calver_summary run-time error\n? " + message + "\n? " + where + ",...\n";
}

// Everything a clean run of the complete data set shows and writes.
struct reference_run {
    transcript shown;
    std::map<std::string, std::string> files;
};

const reference_run& clean_run() {
    static const reference_run reference = [] {
        scratch_dir dir;
        dir.write("runs.txt", "run.txt\n");
        dir.write("run.txt", run_file(2400));
        reference_run r;
        r.shown = run_program(CALVER_SUMMARY_EXE, dir.path(), kAnswers);
        r.files["runs_out.txt"] = dir.read("runs_out.txt");
        for (const auto& t : kTables)
            r.files[t] = dir.read(t);
        r.files[kSummary] = dir.read(kSummary);
        return r;
    }();
    return reference;
}

// The console of the clean run up to and including `last_line`.
std::string shown_through(const std::string& last_line) {
    const std::string& out = clean_run().shown.out;
    return out.substr(0, out.find(last_line) + last_line.size());
}

class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(clean_run().shown.status, 0) << describe(clean_run().shown);
        dir.write("runs.txt", "run.txt\n");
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
        transcript want{out, err, 255};
        EXPECT_EQ(got, want) << "got:\n" << describe(got) << "\nwanted:\n" << describe(want);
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
    transcript got = run_program(CALVER_SUMMARY_EXE, mounted, dir.file("runs.txt") + "\n7\n\n");
    expect_shown(got, shown_through(" nmods =   3\n") + kPressReturn,
                 system_failure("No space left on device", "WRITE(UNIT=9"));
    expect_file(dir.file("runs_out.txt"), "runs_out.txt");
    expect_file(mounted + "/" + kTables[0], kTables[0]);
    expect_file(mounted + "/" + kTables[1], kTables[1]);
    std::string partial = read_file(mounted + "/" + kTables[2]);
    EXPECT_EQ(partial.size(), 8192u);
    EXPECT_EQ(partial, clean_run().files.at(kTables[2]).substr(0, partial.size()));
    for (int t = 3; t < 6; ++t)
        EXPECT_NE(::access((mounted + "/" + kTables[t]).c_str(), F_OK), 0);
}

TEST_F(Faults, DiskFullWhileWritingTheSummary) {
    // Six tables of 15 pages fill 90 pages exactly; the summary gets none.
    if (!mount_small_disk("disk", std::to_string(90 * 4096))) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    transcript got = run_program(CALVER_SUMMARY_EXE, mounted, dir.file("runs.txt") + "\n7\n\n");
    const std::string& out = clean_run().shown.out;
    expect_shown(got, out.substr(0, out.size() - 3) + kPressReturn,
                 system_failure("No space left on device", "CLOSE(UNIT=9"));
    expect_file(dir.file("runs_out.txt"), "runs_out.txt");
    for (const auto& t : kTables)
        expect_file(mounted + "/" + t, t);
    EXPECT_EQ(read_file(mounted + "/" + kSummary), "");
}

TEST_F(Faults, UnreadableRunFile) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    dir.write("runs.txt", "run.txt\nlocked.txt\n");
    dir.write("locked.txt", run_file(3));
    ::chmod(dir.file("locked.txt").c_str(), 0);
    transcript got = run_as_nobody(dir.path(), kAnswers);
    auto named = [](const std::string& name) { return name + std::string(80 - name.size(), ' '); };
    expect_shown(got,
                 kListPrompt + "  1  " + named("run.txt") + "\n  2  " + named("locked.txt") +
                     "\n\n Vorlik calver stats files to be read in:     2\n\n Enter the record "
                     "to process" +
                     std::string(16, ' ') + "==>  Vorlik calver stats file opened: " +
                     named("run.txt") + "\n" + kPressReturn,
                 system_failure("Permission denied: locked.txt", "OPEN(UNIT=9"));
    expect_file(dir.file("runs_out.txt"), "runs_out.txt");  // every row of the readable file
}

TEST_F(Faults, CurrentFolderThatCannotBeWritten) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    ::chmod(dir.path().c_str(), 0555);
    transcript got = run_as_nobody(dir.path(), kAnswers);
    ::chmod(dir.path().c_str(), 0755);
    expect_shown(got, kListPrompt + kPressReturn,
                 system_failure("Permission denied: runs_out.txt", "OPEN(UNIT=8"));
    EXPECT_FALSE(dir.exists("runs_out.txt"));
}

TEST_F(Faults, ExistingTableThatCanOnlyBeRead) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    dir.write(kTables[2], "kept as it was\n");
    ::chmod(dir.file(kTables[2]).c_str(), 0444);
    transcript got = run_as_nobody(dir.path(), kAnswers);
    expect_shown(got, shown_through(" nmods =   3\n") + kPressReturn,
                 own_failure("File not open for write", "WRITE(UNIT=9"));
    expect_file(dir.file("runs_out.txt"), "runs_out.txt");
    expect_file(dir.file(kTables[0]), kTables[0]);
    expect_file(dir.file(kTables[1]), kTables[1]);
    EXPECT_EQ(dir.read(kTables[2]), "kept as it was\n");
    EXPECT_FALSE(dir.exists(kTables[3]));
}

TEST_F(Faults, ExistingSummaryThatCanOnlyBeRead) {
    if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    dir.write(kSummary, "an older summary\n");
    ::chmod(dir.file(kSummary).c_str(), 0444);
    transcript got = run_as_nobody(dir.path(), kAnswers);
    const std::string& out = clean_run().shown.out;
    expect_shown(got, out.substr(0, out.size() - 3) + kPressReturn,
                 own_failure("File not open for write", "WRITE(UNIT=9"));
    for (const auto& t : kTables)
        expect_file(dir.file(t), t);
    EXPECT_EQ(dir.read(kSummary), "an older summary\n");
}

TEST_F(Faults, FolderGivenWhereAFileIsExpected) {
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    dir.write("runs.txt", "sub\n");
    transcript got = run_program(CALVER_SUMMARY_EXE, dir.path(), "sub\n" + kAnswers);
    std::string echoed = "  1  sub" + std::string(77, ' ') + "\n";
    std::string count = "\n Vorlik calver stats files to be read in:     1\n";
    std::string record = "\n Enter the record to process" + std::string(16, ' ') + "==> ";
    expect_shown(got, kListPrompt + kListPrompt + echoed + count + record + kPressReturn,
                 system_failure("Is a directory: sub", "OPEN(UNIT=9"));
}

}  // namespace
}  // namespace calver::testing
