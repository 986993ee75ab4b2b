// Runs of the summary side by side in one process, each with a run context of
// its own (units, console, folder), must write exactly what the program writes
// when each runs alone in a process of its own: no unit, console line or
// failure of one run may reach the other.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.hpp"
#include "app/failures.hpp"
#include "app/phases.hpp"
#include "run_files.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"
#include "textio/run_end.hpp"

namespace {

using calver::testing::run_file;
using calver::testing::scratch_dir;
using calver::testing::transcript;

struct study_case {
    std::string name;
    // Keys are file names and values are contents; each pair is written to both the folder of the
    // separate process and the folder of the thread.
    std::map<std::string, std::string> files;  // the folder's inputs
};

// Every file of a folder, by name.
std::map<std::string, std::string> folder_contents(const std::string& folder) {
    // The map sorts by name, which matters because directory_iterator visits entries in no
    // specified order; two folders with the same files then compare equal.
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            calver::testing::read_file(entry.path().string());
    return contents;
}

// One whole run on a console of files, inside this process.
transcript run_in_process(const std::string& folder, const std::string& console_folder,
                          const std::string& answers) {
    // The console files sit in a folder of their own, so that in, out and err do not turn up when
    // the study folders are compared.
    calver::testing::write_file(console_folder + "/in", answers);
    int in = ::open((console_folder + "/in").c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::open((console_folder + "/out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    int err = ::open((console_folder + "/err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // The run gets its folder as a descriptor because the working directory belongs to the whole
    // process and cannot differ between threads.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    transcript t;
    {
        // The inner block destroys the context, then the storage, before the descriptors are
        // closed and the console files are read back.
        auto storage = std::make_unique<calver::app::run_storage>();
        calver::textio::run_context context(calver::textio::console_streams{in, out, err}, dir);
        try {
            calver::app::run(context, *storage);
            t.status = 0;
        } catch (const calver::textio::run_failure& failure) {
            // The failure is finished inside the block, while the context still exists; its
            // console output becomes part of the transcript to compare.
            calver::textio::finish_failed_run(context, failure, calver::app::kRunTimeErrorHeader);
            t.status = calver::app::kExitRunFailed;
        }
    }
    for (int fd : {in, out, err, dir})
        ::close(fd);
    t.out = calver::testing::read_file(console_folder + "/out");
    t.err = calver::testing::read_file(console_folder + "/err");
    return t;
}

TEST(ConcurrentRuns, ThreadsWriteWhatSeparateProcessesWrite) {
    // The list file, the record number and an empty line for the closing prompt.
    const std::string answers = "runs.txt\n7\n\n";
    // Two runs that succeed go beside one that fails: run_file(1200) is too little alone, but
    // enough after run_file(1300) in two_files.
    const std::vector<study_case> cases = {
        {"one_file", {{"runs.txt", "a.txt\n"}, {"a.txt", run_file(2400)}}},
        {"two_files",
         {{"runs.txt", "a.txt\nb.txt\n"}, {"a.txt", run_file(1300)}, {"b.txt", run_file(1200)}}},
        {"too_few_groups", {{"runs.txt", "a.txt\n"}, {"a.txt", run_file(1200)}}},
    };

    std::vector<std::unique_ptr<scratch_dir>> alone, side_by_side, consoles;
    // got has its full size before the threads start, so each thread assigns its own element and
    // the vector never reallocates under them.
    std::vector<transcript> expected, got(cases.size());
    for (const auto& c : cases) {
        alone.push_back(std::make_unique<scratch_dir>());
        side_by_side.push_back(std::make_unique<scratch_dir>());
        consoles.push_back(std::make_unique<scratch_dir>());
        for (const auto& [name, contents] : c.files) {
            alone.back()->write(name, contents);
            side_by_side.back()->write(name, contents);
        }
        // The reference runs go one after another, before any thread exists.
        expected.push_back(
            calver::testing::run_program(CALVER_SUMMARY_EXE, alone.back()->path(), answers));
    }

    std::vector<std::thread> threads;
    // i is captured by value because the loop changes it while threads are running; everything
    // captured by reference outlives the joins below.
    for (std::size_t i = 0; i < cases.size(); ++i)
        threads.emplace_back([&, i] {
            got[i] = run_in_process(side_by_side[i]->path(), consoles[i]->path(), answers);
        });
    for (auto& thread : threads)
        thread.join();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(got[i], expected[i]) << calver::testing::describe(got[i]) << "\nexpected\n"
                                       << calver::testing::describe(expected[i]);
        // This covers the files a run wrote and also its inputs, which must be the same in both
        // folders afterwards.
        EXPECT_EQ(folder_contents(side_by_side[i]->path()), folder_contents(alone[i]->path()));
    }
    // Fixed statuses keep the comparison from passing when both ways of running fail alike.
    EXPECT_EQ(expected[0].status, 0);
    EXPECT_EQ(expected[1].status, 0);
    EXPECT_EQ(expected[2].status, 255);
}

}  // namespace
