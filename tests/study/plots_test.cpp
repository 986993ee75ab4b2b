// calver_study --plots: each completed record's figure and the study's, drawn
// by the calver_plot beside the program; without one the option says so and
// the study does not run.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "study_support.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

namespace fs = std::filesystem;

// The width and height a PNG file's header gives, or 0 x 0 for anything else.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& bytes) {
    const std::string signature = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    auto big_endian = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {big_endian(16), big_endian(20)};
}

TEST(StudyPlots, EveryCompletedRecordAndTheStudyGetTheirFigures) {
    scratch_dir dir;
    write_study_inputs(dir.path(), workload_study(3));
    transcript got = run_study({"runs.txt", "-o", "out", "--plots", "--quiet"}, dir.path());
    EXPECT_EQ(got.status, 1) << describe(got);  // the workload's two failing records
    const folder_tree tree = read_tree(dir.file("out"));
    EXPECT_EQ(record_folders(tree), (std::set<int>{1, 2, 3}));
    for (int record : {1, 2, 3}) {
        const std::string figure = record_folder(record) + "/summary.png";
        ASSERT_EQ(tree.count(figure), 1u) << figure;
        EXPECT_EQ(png_size(tree.at(figure)), std::make_pair(1200u, 800u)) << figure;
    }
    ASSERT_EQ(tree.count("study.png"), 1u);
    EXPECT_EQ(png_size(tree.at("study.png")), std::make_pair(1200u, 1000u));
    ASSERT_EQ(tree.count("study_through_time.png"), 1u);
    EXPECT_EQ(png_size(tree.at("study_through_time.png")), std::make_pair(1200u, 800u));
    EXPECT_TRUE(temporary_entries(tree).empty());

    // Folders written without figures are incomplete for a run that asks for
    // them; a run that does not ask leaves the figures alone.
    fs::remove(dir.file("out/" + record_folder(2) + "/summary.png"));
    got =
        run_study({"runs.txt", "-o", "out", "--plots", "--quiet", "--records", "1-3"}, dir.path());
    EXPECT_EQ(got.status, 0) << describe(got);
    EXPECT_EQ(read_tree(dir.file("out")), tree);
}

// Whether a calver_plot started by `parent` is running.
bool plotter_running(pid_t parent) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!stat || !std::getline(stat, text)) continue;
        // pid (comm) state ppid ...
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos || text.find("(calver_plot)") == std::string::npos) continue;
        if (std::stol(text.substr(close + 4)) == parent) return true;
    }
    return false;
}

// Ctrl-C reaches the terminal's process group: the study stops taking
// records, and the figures in hand are finished, not counted as failures.
// A study with coordinates also gets its map: the VCE median of each record's
// latest model.
TEST(StudyPlots, WithCoordinatesTheMapToo) {
    scratch_dir dir;
    write_study_inputs(dir.path(), workload_study(3, false));
    dir.write("grid.txt", "-110.5 35\n-110 35\n-109.5 35\n");
    transcript got = run_study(
        {"runs.txt", "-o", "out", "--plots", "--quiet", "--coords", "grid.txt"}, dir.path());
    EXPECT_EQ(got.status, 0) << describe(got);
    const folder_tree tree = read_tree(dir.file("out"));
    ASSERT_EQ(tree.count("study_map_vce.png"), 1u);
    EXPECT_EQ(png_size(tree.at("study_map_vce.png")), std::make_pair(1200u, 800u));
    // Without coordinates, no map.
    got = run_study({"runs.txt", "-o", "plain", "--plots", "--quiet"}, dir.path());
    EXPECT_EQ(got.status, 0) << describe(got);
    EXPECT_EQ(read_tree(dir.file("plain")).count("study_map_vce.png"), 0u);
}

TEST(StudyPlots, SigintWhileFiguresAreDrawnFinishesThemAndFailsNone) {
    scratch_dir dir;
    write_study_inputs(dir.path(), workload_study(8, false));
    spawned_program study(
        {CALVER_STUDY_EXE, "runs.txt", "-o", "out", "--plots", "--quiet", "--jobs", "2"},
        dir.path());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!plotter_running(study.pid()) && !study.finished() &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    study.signal_group(SIGINT);
    const int status = study.wait();
    if (status == 0) GTEST_SKIP() << "the study ended before a figure was seen in hand";
    EXPECT_EQ(status, 130) << study.error_text();

    const folder_tree tree = read_tree(dir.file("out"));
    const std::set<int> done = record_folders(tree);
    EXPECT_FALSE(done.empty());
    for (int record : done)
        EXPECT_EQ(tree.count(record_folder(record) + "/summary.png"), 1u) << record;
    EXPECT_EQ(tree.count(".failed/"), 0u);
    const std::string status_csv = tree.at("study_status.csv");
    EXPECT_EQ(status_csv.find("failed"), std::string::npos) << status_csv;
    // Stopped before the run files were read to their end, the run knows the
    // records it met so far, and says so.
    const std::string stopped_line = study.error_text();
    const std::string head =
        "calver_study: stopped by SIGINT with records: " + std::to_string(done.size()) +
        " complete, 0 failed, 0 absent, ";
    const std::string tail = " left; the same command goes on where it stopped\n";
    const std::string cut_tail =
        " left, more in the part of the run files not read yet; the same command goes on "
        "where it stopped\n";
    if (stopped_line.find(cut_tail) == std::string::npos) {
        EXPECT_EQ(stopped_line, head + std::to_string(8 - done.size()) + tail);
    } else {
        ASSERT_EQ(stopped_line.rfind(head, 0), 0u) << stopped_line;
        const std::string left =
            stopped_line.substr(head.size(), stopped_line.size() - head.size() - cut_tail.size());
        EXPECT_LE(std::stoul(left), 8 - done.size()) << stopped_line;
        EXPECT_EQ(stopped_line, head + left + cut_tail);
    }

    transcript rest = run_study({"runs.txt", "-o", "out", "--plots", "--quiet"}, dir.path());
    EXPECT_EQ(rest.status, 0) << describe(rest);
    EXPECT_EQ(record_folders(read_tree(dir.file("out"))).size(), 8u);
}

// A calver_plot that cannot draw (here: no PLplot driver where it looks) is a
// failure of the system, not of the records: a redo keeps every complete
// record with its figure and its ok row, and the run ends with status 2 and
// the plotter's words once.
TEST(StudyPlots, APlotterThatCannotDrawKeepsCompleteRecords) {
    scratch_dir dir;
    write_study_inputs(dir.path(), workload_study(3, false));
    ASSERT_EQ(run_study({"runs.txt", "-o", "out", "--plots", "--quiet"}, dir.path()).status, 0);
    const folder_tree made = read_tree(dir.file("out"));

    fs::create_directories(dir.file("no_drivers"));
    ::setenv("PLPLOT_DRV_DIR", dir.file("no_drivers").c_str(), 1);
    transcript got =
        run_study({"runs.txt", "-o", "out", "--plots", "--force", "--quiet"}, dir.path());
    ::unsetenv("PLPLOT_DRV_DIR");
    EXPECT_EQ(got.status, 2) << describe(got);
    // Whichever record's figure was drawn first.
    EXPECT_EQ(got.err.rfind("calver_study: record ", 0), 0u) << got.err;
    EXPECT_NE(got.err.find(": its figure: "), std::string::npos) << got.err;
    EXPECT_NE(got.err.find("; stopped with records: 3 complete, 0 failed, 0 absent, 0 left: the "
                           "same command goes on where it stopped\n"),
              std::string::npos)
        << got.err;
    EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
    folder_tree after = read_tree(dir.file("out")), want = made;
    // The redo rewrote the study files from the same records.
    for (folder_tree* tree : {&after, &want}) {
        tree->erase("study.png");
        tree->erase("study_through_time.png");
    }
    EXPECT_TRUE(same_tree(after, want));
}

TEST(StudyPlots, WithoutCalverPlotBesideItTheOptionSaysSoAndNothingRuns) {
    scratch_dir dir;
    write_study_inputs(dir.path(), workload_study(1, false));
    // A copy of the program in a folder of its own has no calver_plot beside it.
    fs::create_directories(dir.file("bin"));
    fs::copy_file(CALVER_STUDY_EXE, dir.file("bin/calver_study"));
    transcript got = run_command({dir.file("bin/calver_study"), "runs.txt", "-o", "out", "--plots"},
                                 dir.path(), "", true);
    EXPECT_EQ(got.status, 2);
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find("calver_plot"), std::string::npos) << got.err;
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

}  // namespace
}  // namespace calver::testing
