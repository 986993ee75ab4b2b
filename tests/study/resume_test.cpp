// A study stopped anywhere, by SIGKILL or by SIGINT or SIGTERM, and then run
// again must end with exactly the folder one uninterrupted run leaves; a
// record folder is there complete or not at all at every moment, and a
// stopped run describes what is complete in its CSV files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> study_command(const std::string& list, const std::string& dir,
                                       std::vector<std::string> more = {}) {
    std::vector<std::string> argv = {CALVER_STUDY_EXE, list,     "-o", dir,
                                     "--tables",       "--jobs", "2",  "--quiet"};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
}

std::vector<std::string> study_args(const std::string& list, const std::string& dir,
                                    std::vector<std::string> more = {}) {
    std::vector<std::string> argv = study_command(list, dir, std::move(more));
    return {argv.begin() + 1, argv.end()};
}

// The data of these tests and the folder one uninterrupted run leaves, with
// the time that run took, to spread the stops over a run's length.
struct reference_study {
    scratch_dir data;
    scratch_dir out;
    transcript run;
    folder_tree tree;
    double seconds = 0;

    explicit reference_study(int ok_records) {
        write_study_inputs(data.path(), workload_study(ok_records));
        const auto start = std::chrono::steady_clock::now();
        run = run_study(study_args(kListFile, out.file("reference")), data.path());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tree = read_tree(out.file("reference"));
    }
};

folder_tree tree_if_any(const std::string& dir) {
    return std::filesystem::exists(dir) ? read_tree(dir) : folder_tree{};
}

// Seeds a random stream and shows the seed with every failure of the test.
std::mt19937 seeded_stream() {
    const unsigned seed = std::random_device{}();
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    std::printf("random seed %u\n", seed);
    return std::mt19937(seed);
}

TEST(StudyResume, KilledFourTimesThenRunToTheEndLeavesWhatOneRunLeaves) {
    reference_study reference(8);
    ASSERT_EQ(reference.run.status, 1) << describe(reference.run);
    std::printf("an uninterrupted run takes %.3f s\n", reference.seconds);
    std::mt19937 random = seeded_stream();
    std::uniform_real_distribution<double> delay(0.0, reference.seconds);
    const std::string dir = reference.out.file("resumed");

    for (int kill = 1; kill <= 4; ++kill) {
        const double seconds = delay(random);
        SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(seconds) + " s");
        spawned_program study(study_command(kListFile, dir), reference.data.path());
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        study.signal_group(SIGKILL);
        const int status = study.wait();
        EXPECT_TRUE(status == SIGKILL + 128 || status == reference.run.status) << status;
        EXPECT_TRUE(record_folders_as_in(tree_if_any(dir), reference.tree));
    }
    transcript last = run_study(study_args(kListFile, dir), reference.data.path());
    EXPECT_EQ(last.status, reference.run.status) << describe(last);
    EXPECT_TRUE(same_tree(read_tree(dir), reference.tree));
}

// Opens `fifo` for writing as soon as `study` has it open for reading; false
// when the program ends first (or after a minute, so that a broken program
// cannot hang the test).
bool open_when_read(spawned_program& study, const std::string& fifo, int& fd) {
    for (int attempt = 0; attempt < 6000; ++attempt) {
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, 0);
            return true;
        }
        if (study.finished()) return false;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Whether the process has its handler for `signal` in place, as /proc shows.
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1) & 1u) != 0;
    }
    return false;
}

struct stop_case {
    std::string name;
    int signal;
    int status;
};

void PrintTo(const stop_case& c, std::ostream* os) {
    *os << c.name;
}

class StudyStop : public ::testing::TestWithParam<stop_case> {};

// The signal comes before the run has read its inputs: it ends with the
// signal's status and a line that says so, and the folder stays exactly as
// the earlier run left it.
TEST_P(StudyStop, SignalBeforeTheRecordsLeavesTheFolderAsItWas) {
    reference_study reference(4);
    ASSERT_EQ(reference.run.status, 1) << describe(reference.run);
    const scratch_dir& data = reference.data;
    const std::string dir = reference.out.file("stopped");
    transcript first = run_study(study_args(kListFile, dir, {"--records", "1-3"}), data.path());
    ASSERT_EQ(first.status, 0) << describe(first);
    const folder_tree before = read_tree(dir);

    // The first run file is a FIFO: the run waits in its open until the test
    // opens it for writing, which it does only after the signal, so the
    // signal is sure to come before anything is read.
    ASSERT_EQ(::mkdir(data.file("gate").c_str(), 0755), 0);
    data.write("gate/" + kListFile, "gate.fifo\na.txt\nb.txt\n");
    ASSERT_EQ(::mkfifo(data.file("gate.fifo").c_str(), 0644), 0);
    spawned_program study(study_command("gate/" + kListFile, dir), data.path());
    while (!catches(study.pid(), GetParam().signal) && !study.finished())
        std::this_thread::sleep_for(1ms);
    study.signal_group(GetParam().signal);
    int fd = -1;
    if (open_when_read(study, data.file("gate.fifo"), fd)) ::close(fd);
    EXPECT_EQ(study.wait(), GetParam().status);
    EXPECT_EQ(study.error_text(), "calver_study: stopped by " + GetParam().name +
                                      " before writing anything; the same command goes on "
                                      "where it stopped\n");
    EXPECT_TRUE(same_tree(read_tree(dir), before));

    transcript rest = run_study(study_args(kListFile, dir), data.path());
    EXPECT_EQ(rest.status, reference.run.status) << describe(rest);
    EXPECT_TRUE(same_tree(read_tree(dir), reference.tree));
}

INSTANTIATE_TEST_SUITE_P(Signals, StudyStop,
                         ::testing::Values(stop_case{"SIGINT", SIGINT, 130},
                                           stop_case{"SIGTERM", SIGTERM, 143}),
                         [](const auto& param_info) { return param_info.param.name; });

// SIGTERM at random moments of the work: each run either ends as usual (the
// signal came after its last record) or stops with 143 and CSV files that
// describe exactly what it leaves; a last run completes the study.
TEST(StudyResume, StoppedBySigtermAtRandomMomentsThenRunToTheEnd) {
    reference_study reference(8);
    ASSERT_EQ(reference.run.status, 1) << describe(reference.run);
    std::mt19937 random = seeded_stream();
    std::uniform_real_distribution<double> delay(0.0, reference.seconds);
    const std::string dir = reference.out.file("stopped");
    int stopped_runs = 0;
    for (int round = 1; round <= 3; ++round) {
        const double seconds = delay(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(seconds) + " s");
        spawned_program study(study_command(kListFile, dir), reference.data.path());
        while (!catches(study.pid(), SIGTERM) && !study.finished())
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        study.signal_group(SIGTERM);
        const int status = study.wait();
        folder_tree now = read_tree(dir);
        EXPECT_TRUE(record_folders_as_in(now, reference.tree));
        EXPECT_EQ(temporary_entries(now), std::vector<std::string>{});
        if (status == 143) {
            ++stopped_runs;
            // Stopped before it wrote anything, or with CSV files of what it left.
            if (!now.empty()) {
                EXPECT_TRUE(csv_files_describe(now, reference.tree));
            }
        } else {
            EXPECT_EQ(status, reference.run.status) << study.error_text();
            EXPECT_TRUE(same_tree(now, reference.tree));
        }
    }
    std::printf("%d of 3 runs stopped by SIGTERM\n", stopped_runs);
    transcript last = run_study(study_args(kListFile, dir), reference.data.path());
    EXPECT_EQ(last.status, reference.run.status) << describe(last);
    EXPECT_TRUE(same_tree(read_tree(dir), reference.tree));
}

// ---------------------------------------------------------------------------
// Runs over a folder that holds records already.

TEST(StudyRerun, FoldersWrittenWithoutTablesAreRedoneWithThem) {
    reference_study reference(3);
    const std::string dir = reference.out.file("study");
    std::vector<std::string> summaries_only = study_args(kListFile, dir);
    summaries_only.erase(std::find(summaries_only.begin(), summaries_only.end(), "--tables"));
    transcript first = run_study(summaries_only, reference.data.path());
    EXPECT_EQ(first.status, reference.run.status) << describe(first);
    folder_tree without_tables = read_tree(dir);
    for (int record : record_folders(reference.tree)) {
        EXPECT_EQ(without_tables.count(record_folder(record) + "/" + kExtractionTable), 0u);
        EXPECT_EQ(without_tables.at(record_folder(record) + "/" + kSummaryFile),
                  reference.tree.at(record_folder(record) + "/" + kSummaryFile));
    }
    EXPECT_EQ(without_tables.at("study_status.csv"), reference.tree.at("study_status.csv"));
    EXPECT_EQ(without_tables.at("study_summary.csv"), reference.tree.at("study_summary.csv"));

    transcript second = run_study(study_args(kListFile, dir), reference.data.path());
    EXPECT_EQ(second.status, reference.run.status) << describe(second);
    // The record of the inputs keeps the options of the run that made the study.
    folder_tree redone = read_tree(dir), wanted = reference.tree;
    redone.erase("study.json");
    wanted.erase("study.json");
    EXPECT_TRUE(same_tree(redone, wanted));
}

TEST(StudyRerun, CompleteRecordsAreKeptUnlessForced) {
    reference_study reference(3);
    const std::string dir = reference.out.file("study");
    ASSERT_EQ(run_study(study_args(kListFile, dir), reference.data.path()).status,
              reference.run.status);
    // A summary changed by hand (its size kept, so that it still looks
    // whole) shows whether a run rewrote it.
    const std::string summary = dir + "/" + record_folder(2) + "/" + kSummaryFile;
    write_file(summary, std::string(read_file(summary).size() - 1, '#') + "\n");
    folder_tree changed = read_tree(dir);

    transcript kept = run_study(study_args(kListFile, dir), reference.data.path());
    EXPECT_EQ(kept.status, reference.run.status) << describe(kept);
    folder_tree after = read_tree(dir);
    // The study files describe the folder as it is, the changed summary too.
    erase_study_files(after);
    erase_study_files(changed);
    EXPECT_TRUE(same_tree(after, changed));

    transcript forced = run_study(study_args(kListFile, dir, {"--force"}), reference.data.path());
    EXPECT_EQ(forced.status, reference.run.status) << describe(forced);
    EXPECT_TRUE(same_tree(read_tree(dir), reference.tree));
}

}  // namespace
}  // namespace calver::testing
