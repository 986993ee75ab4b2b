// What a study meets on a cluster's shared file systems: run files copied
// without their times, or changed while the study reads them; a study.nc the
// netCDF library cannot write; several runs on one folder, one of which
// clears it; a redo from new inputs that those inputs cannot make; a record
// folder a crash left aside. Nothing complete is lost, and nothing false is
// reported as good.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "study/folder/folder_lock.hpp"
#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::int64_t modified_ns(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Sets a file's modification time `seconds` from what it is.
void shift_time(const std::string& path, long seconds) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// The tree without study.json, which keeps the run files' times.
folder_tree without_manifest(folder_tree tree) {
    tree.erase("study.json");
    return tree;
}

// A study of three complete and two failed records, made before each test.
class MadeStudy : public ::testing::Test {
  protected:
    void SetUp() override {
        write_study_inputs(data.path(), workload_study(3));
        ASSERT_EQ(run_study({kListFile, "-o", dir, "--quiet"}, data.path()).status, 1);
        made = read_tree(dir);
    }

    scratch_dir data, out;
    const std::string dir = out.file("study");
    folder_tree made;
};

// ---------------------------------------------------------------------------
// A copy without times (cp, rsync without -t) costs one read and no redo; a
// change that kept the size and time is found by --verify-inputs.

TEST_F(MadeStudy, CopiedWithoutTimesIsReadOnceAndNotRedone) {
    EXPECT_NE(made.at("study.json").find("\"content_hash\": \"xxh3_64:"), std::string::npos);

    // The same bytes under new times. A record's summary changed by hand, its
    // size kept, shows whether the run redid the record.
    shift_time(data.file("a.txt"), 3600);
    shift_time(data.file("b.txt"), -3600);
    const std::string summary = dir + "/" + record_folder(1) + "/" + kSummaryFile;
    write_file(summary, std::string(read_file(summary).size() - 1, '#') + "\n");
    const folder_tree marked = read_tree(dir);

    transcript again = run_study({kListFile, "-o", dir, "--quiet"}, data.path());
    EXPECT_EQ(again.status, 1) << describe(again);
    folder_tree after = read_tree(dir);
    folder_tree want = marked;
    for (folder_tree* tree : {&after, &want}) {
        erase_study_files(*tree);
        tree->erase(kIndexFile);
    }
    EXPECT_TRUE(same_tree(without_manifest(after), without_manifest(want)));
    // study.json and the index take the new times.
    const std::string manifest = read_tree(dir).at("study.json");
    for (const char* name : {"a.txt", "b.txt"}) {
        EXPECT_NE(manifest.find("\"modified_ns\": " + std::to_string(modified_ns(data.file(name)))),
                  std::string::npos)
            << manifest;
    }
    EXPECT_NE(read_tree(dir).at(kIndexFile).find(std::to_string(modified_ns(data.file("a.txt")))),
              std::string::npos);

    // --collect accepts a touched file the same way, and keeps its new time.
    shift_time(data.file("a.txt"), 60);
    transcript collected = run_study({"--collect", dir}, out.path());
    EXPECT_EQ(collected.status, 1) << describe(collected);
    const std::string new_time = std::to_string(modified_ns(data.file("a.txt")));
    EXPECT_NE(read_tree(dir).at("study.json").find(new_time), std::string::npos);
    EXPECT_NE(read_tree(dir).at(kIndexFile).find(new_time), std::string::npos);
}

TEST_F(MadeStudy, VerifyInputsFindsAChangeUnderTheSameSizeAndTime) {
    // A digit in the middle of b.txt changes; its size and time are put back.
    const std::int64_t time = modified_ns(data.file("b.txt"));
    std::string text = data.read("b.txt");
    const std::size_t middle = text.find("0.", text.size() / 2);
    ASSERT_NE(middle, std::string::npos);
    text[middle] = text[middle] == '0' ? '1' : '0';
    data.write("b.txt", text);
    struct timespec times[2] = {{time / 1000000000, time % 1000000000},
                                {time / 1000000000, time % 1000000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, data.file("b.txt").c_str(), times, 0), 0);

    EXPECT_EQ(run_study({kListFile, "-o", dir, "--quiet"}, data.path()).status, 1);
    transcript verified =
        run_study({kListFile, "-o", dir, "--quiet", "--verify-inputs"}, data.path());
    EXPECT_TRUE(same_transcript(
        verified, {"",
                   "calver_study: " + dir +
                       " was made from other inputs: b.txt changed: its contents differ (same "
                       "size and time); --force redoes the whole study from the new inputs\n",
                   2}));
    EXPECT_TRUE(same_tree(read_tree(dir), made));
}

// A study that kept no hash of its run files (made before hashes were kept)
// is not redone by --verify-inputs: the hashes taken then are kept.
TEST_F(MadeStudy, VerifyInputsKeepsTheHashesOfAStudyThatHadNone) {
    std::string manifest = made.at("study.json");
    for (std::size_t at; (at = manifest.find(", \"content_hash\": ")) != std::string::npos;)
        manifest.erase(at, manifest.find('}', at) - at);
    write_file(dir + "/study.json", manifest);

    transcript verified =
        run_study({kListFile, "-o", dir, "--quiet", "--verify-inputs"}, data.path());
    EXPECT_EQ(verified.status, 1) << describe(verified);
    folder_tree after = read_tree(dir), want = made;
    erase_study_files(after);
    erase_study_files(want);
    EXPECT_TRUE(same_tree(after, want));
}

// ---------------------------------------------------------------------------
// A run file that changes while the study reads it.

// The bytes the process has read so far (0 once it is gone).
long bytes_read(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

bool stopped_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'T';
}

// Freezes the study (SIGSTOP) once it has read between `from` and `to` bytes
// of its run files and `ready()` holds; false when it ended first.
bool freeze_partway(
    spawned_program& study, long from, long to,
    const std::function<bool()>& ready = [] { return true; }) {
    while (!study.finished()) {
        const long read = bytes_read(study.pid());
        if (read > from && read < to && ready()) {
            ::kill(study.pid(), SIGSTOP);
            while (!stopped_state(study.pid()))
                std::this_thread::sleep_for(1ms);
            return true;
        }
    }
    return false;
}

struct change_case {
    std::string name;
    bool index_only;
    bool append;  // else touched
};

void PrintTo(const change_case& c, std::ostream* os) {
    *os << c.name;
}

class StudyChangedWhileRead : public ::testing::TestWithParam<change_case> {};

// The study is stopped (SIGSTOP) once it has read part of its run files, one
// of them changes, and it goes on: it ends with status 2 naming the file,
// keeps no index and no success line, and every record folder it left is one
// read before the change. --collect then refuses too. Touched or appended to
// (a file the upstream program is still writing), the same.
TEST_P(StudyChangedWhileRead, RefusedWithNothingFromTheChangeKept) {
    const change_case& c = GetParam();
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(60, false));
    ASSERT_EQ(run_study({kListFile, "-o", out.file("reference"), "--quiet"}, data.path()).status,
              0);
    const folder_tree reference = read_tree(out.file("reference"));
    const long total =
        static_cast<long>(fs::file_size(data.file("a.txt")) + fs::file_size(data.file("b.txt")));

    // A machine fast enough to read everything between two looks gets more tries.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string dir = out.file("study" + std::to_string(attempt));
        std::vector<std::string> argv = {CALVER_STUDY_EXE, kListFile, "-o", dir, "--jobs", "1"};
        if (c.index_only) argv.push_back("--index");
        spawned_program study(argv, data.path());
        if (!freeze_partway(study, total / 8, total / 2)) {
            study.wait();
            continue;
        }
        if (c.append) {
            std::ofstream(data.file("b.txt"), std::ios::app) << "trailing words\n";
        } else {
            shift_time(data.file("b.txt"), 1);
        }
        ::kill(study.pid(), SIGCONT);
        EXPECT_EQ(study.wait(), 2);
        const std::string said = study.error_text();
        EXPECT_NE(said.find("calver_study: b.txt changed while calver_study read it"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.find(kIndexFile + std::string(":")), std::string::npos) << said;
        const folder_tree left = read_tree(dir);
        EXPECT_EQ(left.count(kIndexFile), 0u);
        EXPECT_TRUE(record_folders_as_in(left, reference));
        EXPECT_EQ(temporary_entries(left), std::vector<std::string>{});
        for (const char* name : kStudyFiles)
            EXPECT_EQ(left.count(name), 0u) << name;

        // --index writes nothing before the files are read whole and found unchanged.
        if (c.index_only) {
            EXPECT_FALSE(fs::exists(dir));
            return;
        }
        transcript collected = run_study({"--collect", dir}, out.path());
        EXPECT_EQ(collected.status, 2) << describe(collected);
        EXPECT_NE(collected.err.find("b.txt changed"), std::string::npos) << collected.err;
        return;
    }
    GTEST_SKIP() << "the study read its files faster than it could be stopped";
}

INSTANTIATE_TEST_SUITE_P(Inputs, StudyChangedWhileRead,
                         ::testing::Values(change_case{"study_touched", false, false},
                                           change_case{"study_appended", false, true},
                                           change_case{"index_touched", true, false},
                                           change_case{"index_appended", true, true}),
                         [](const auto& param_info) { return param_info.param.name; });

// A run stopped during its pass that cannot write the study files (a
// completed record has no place in the coordinates given) says so before its
// stop line, rather than passing over it; a whole pass refuses with the same
// reason.
TEST(StudyStopped, CutPassSaysWhyTheStudyFilesWereNotRewritten) {
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(60, false));
    // Every record but the first, which completes early in any pass.
    std::string grid;
    for (int record = 2; record <= 60; ++record)
        grid += std::to_string(record) + " " + std::to_string(record) + " 10\n";
    data.write("grid.txt", grid);
    transcript whole = run_study(
        {kListFile, "-o", out.file("whole"), "--coords", "grid.txt", "--quiet"}, data.path());
    ASSERT_EQ(whole.status, 2) << describe(whole);
    EXPECT_EQ(whole.err,
              "calver_study: grid.txt has no coordinates for 1 of the study's 60 "
              "complete records: 1\n");
    const long total =
        static_cast<long>(fs::file_size(data.file("a.txt")) + fs::file_size(data.file("b.txt")));

    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::string dir = out.file("cut" + std::to_string(attempt));
        spawned_program study({CALVER_STUDY_EXE, kListFile, "-o", dir, "--coords", "grid.txt",
                               "--jobs", "1", "--quiet"},
                              data.path());
        if (!freeze_partway(study, total / 4, total / 2,
                            [&] { return fs::exists(dir + "/record_1"); })) {
            study.wait();
            continue;
        }
        ::kill(study.pid(), SIGINT);
        ::kill(study.pid(), SIGCONT);
        EXPECT_EQ(study.wait(), 130);
        const std::string said = study.error_text();
        // How many records completed depends on where the stop came.
        const std::string first = said.substr(0, said.find('\n') + 1);
        EXPECT_EQ(first.rfind("calver_study: grid.txt has no coordinates for 1 of the study's ", 0),
                  0u)
            << said;
        EXPECT_TRUE(first.ends_with(" complete records: 1; the study files were not rewritten\n"))
            << said;
        EXPECT_EQ(said.find("calver_study: stopped by SIGINT with records: ", first.size()),
                  first.size())
            << said;
        const folder_tree left = read_tree(dir);
        for (const char* name : kStudyFiles)
            EXPECT_EQ(left.count(name), 0u) << name;
        return;
    }
    GTEST_SKIP() << "the study read its files faster than it could be stopped";
}

// ---------------------------------------------------------------------------
// study.nc that cannot be written holds back nothing else.

TEST(StudyNetcdf, OneThatCannotBeWrittenLeavesTheCsvFilesInPlace) {
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(3));
    ASSERT_EQ(run_study({kListFile, "-o", out.file("plain"), "--quiet"}, data.path()).status, 1);
    const folder_tree plain = read_tree(out.file("plain"));
    if (plain.count(kNetcdfFile) == 0) GTEST_SKIP() << "this calver_study writes no study.nc";

    // A folder where study.nc belongs: no file can take its place.
    const std::string dir = out.file("study");
    ASSERT_EQ(run_study({kListFile, "-o", dir, "--quiet", "--records", "1"}, data.path()).status,
              0);
    fs::remove(dir + "/" + kNetcdfFile);
    fs::create_directories(dir + "/" + kNetcdfFile + "/held");
    transcript got = run_study({kListFile, "-o", dir, "--quiet"}, data.path());
    EXPECT_EQ(got.status, 2) << describe(got);
    EXPECT_NE(got.err.find("study.nc"), std::string::npos) << got.err;
    EXPECT_NE(got.err.find("records: 3 complete, 2 failed"), std::string::npos) << got.err;
    folder_tree tree = read_tree(dir), want = plain;
    tree.erase(kNetcdfFile + std::string("/"));
    tree.erase(kNetcdfFile + std::string("/held/"));
    want.erase(kNetcdfFile);
    EXPECT_TRUE(same_tree(without_manifest(tree), without_manifest(want)));
}

// ---------------------------------------------------------------------------
// The lock between runs of one folder.

// Holds the folder's lock as another run would, from this process.
class held_lock {
  public:
    held_lock(const std::string& dir, short type)
        : fd_(::open((dir + "/" + study::kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(fd_, F_SETLK, &lock), 0);
    }
    ~held_lock() { release(); }
    held_lock(const held_lock&) = delete;
    held_lock& operator=(const held_lock&) = delete;
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Waits until `program` has said `text` on standard error, or has ended.
bool says(spawned_program& program, const std::string& text, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (program.error_text().find(text) != std::string::npos) return true;
        if (program.finished()) return false;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST_F(MadeStudy, ARedoFromNewInputsWaitsForTheRunsThatShareTheFolder) {
    write_study_inputs(data.path(), workload_study(4));

    held_lock other_run(dir, F_RDLCK);
    spawned_program redo({CALVER_STUDY_EXE, kListFile, "-o", dir, "--quiet", "--force"},
                         data.path());
    EXPECT_TRUE(
        says(redo, "is in use by other runs of calver_study: waiting for them to end", 20s));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(redo.finished());
    EXPECT_TRUE(same_tree(read_tree(dir), made));
    other_run.release();
    EXPECT_EQ(redo.wait(), 1) << redo.error_text();
    ASSERT_EQ(run_study({kListFile, "-o", out.file("fresh"), "--quiet"}, data.path()).status, 1);
    EXPECT_TRUE(same_tree(without_manifest(read_tree(dir)),
                          without_manifest(read_tree(out.file("fresh")))));
}

TEST(StudyLock, RunsWaitWhileAnotherClearsTheFolderAndShareItOtherwise) {
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(3));
    const std::string dir = out.file("study");
    ASSERT_EQ(run_study({kListFile, "-o", dir, "--quiet", "--records", "1"}, data.path()).status,
              0);

    {
        // Another ordinary run shares the folder: no wait.
        held_lock other_run(dir, F_RDLCK);
        EXPECT_EQ(
            run_study({kListFile, "-o", dir, "--quiet", "--records", "2"}, data.path()).status, 0);
    }
    held_lock clearing(dir, F_WRLCK);
    spawned_program run({CALVER_STUDY_EXE, kListFile, "-o", dir, "--quiet", "--records", "3"},
                        data.path());
    EXPECT_TRUE(says(run, "is being cleared by another run of calver_study: waiting for it", 20s));
    EXPECT_FALSE(fs::exists(dir + "/" + record_folder(3)));
    clearing.release();
    EXPECT_EQ(run.wait(), 0) << run.error_text();
    EXPECT_TRUE(fs::exists(dir + "/" + record_folder(3)));
}

// ---------------------------------------------------------------------------
// A refusal removes nothing.

TEST_F(MadeStudy, NewInputsThatCannotMakeAStudyRemoveNothing) {
    // b.txt now holds no record: every record fails on it, and the pass refuses.
    data.write("b.txt", "  GPT  workload run file\n");
    transcript got = run_study({kListFile, "-o", dir, "--quiet", "--force"}, data.path());
    EXPECT_TRUE(same_transcript(got, {"",
                                      "calver_study: b.txt holds no record: no line after its "
                                      "header has a record number in columns 1-6\n",
                                      2}));
    EXPECT_TRUE(same_tree(read_tree(dir), made));
}

// ---------------------------------------------------------------------------
// A record folder a crash left aside, on a file system that cannot swap
// folders, is put back, or dropped where its replacement is in place.

std::string host_part() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string name = host;
    for (char& c : name)
        if (c == '.' || c == '/') c = '_';
    return name;
}

pid_t a_dead_pid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(MadeStudy, LeftByACrashIsRestoredOrDropped) {
    // Record 1's folder went aside and the crash came before the new one went
    // in; record 2's new folder is in place, its old one still aside.
    const std::string prefix = dir + "/.aside." + host_part() + "." + std::to_string(a_dead_pid());
    fs::rename(dir + "/" + record_folder(1), prefix + "." + record_folder(1));
    fs::create_directories(prefix + "." + record_folder(2));
    write_file(prefix + "." + record_folder(2) + "/" + kSummaryFile, "the old one\n");

    transcript got = run_study({kListFile, "-o", dir, "--quiet", "--records", "3"}, data.path());
    EXPECT_EQ(got.status, 0) << describe(got);
    folder_tree after = read_tree(dir), want = made;
    erase_study_files(after);
    erase_study_files(want);
    EXPECT_TRUE(same_tree(without_manifest(after), without_manifest(want)));
}

}  // namespace
}  // namespace calver::testing
