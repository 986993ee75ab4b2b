// calver_plot fails one way, with a typed cause: an input it cannot use is
// refused, what a file holds is bad data, and a figure it cannot put in place
// is a failure of the system beneath; a figure is put in place whole or not
// at all.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "plot/input_file.hpp"
#include "plot/output_file.hpp"
#include "plot/plot_failure.hpp"
#include "support/scratch_dir.hpp"

namespace calver {
namespace {

using plot::plot_failure;
using plot::plot_failure_cause;

// The names in `folder`, one a line, sorted.
std::string listing(const std::string& folder) {
    std::string names;
    std::set<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        sorted.insert(entry.path().filename().string());
    for (const std::string& name : sorted)
        names += name + "\n";
    return names;
}

template <typename Step>
plot_failure failure_of(Step step) {
    try {
        step();
    } catch (const plot_failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no failure";
    return plot::refused("");
}

TEST(PlotFailure, AFolderGivenForAnInputIsRefused) {
    testing::scratch_dir dir;
    const plot_failure failure =
        failure_of([&] { plot::open_input_file(dir.path(), "summary file"); });
    EXPECT_EQ(failure.cause(), plot_failure_cause::refused);
    EXPECT_EQ(std::string(failure.what()), dir.path() + ": a folder, not a summary file");
}

TEST(PlotFailure, AFigureThatCannotBePutInPlaceIsOfTheSystem) {
    testing::scratch_dir dir;
    const std::string missing = dir.file("no_such_folder/f.png");
    plot_failure failure = failure_of([&] { plot::output_file file(missing); });
    EXPECT_EQ(failure.cause(), plot_failure_cause::system);
    EXPECT_EQ(std::string(failure.what()),
              "cannot write " + missing + ": No such file or directory");

    // A folder where the figure should go stays as it was, and so does the
    // folder around it.
    ::mkdir(dir.file("taken.png").c_str(), 0777);
    dir.write("taken.png/inside", "kept");
    failure = failure_of([&] {
        plot::output_file file(dir.file("taken.png"));
        testing::write_file(file.temporary(), "drawn");
        file.commit();
    });
    EXPECT_EQ(failure.cause(), plot_failure_cause::system);
    EXPECT_EQ(std::string(failure.what()),
              "cannot write " + dir.file("taken.png") + ": Is a directory");
    EXPECT_EQ(dir.read("taken.png/inside"), "kept");
    EXPECT_EQ(listing(dir.path()), "taken.png\n");
}

TEST(PlotFailure, NothingDrawnLeavesTheEarlierFigure) {
    testing::scratch_dir dir;
    dir.write("f.png", "earlier");
    const plot_failure failure = failure_of([&] {
        plot::output_file file(dir.file("f.png"));
        file.commit();
    });
    EXPECT_EQ(failure.cause(), plot_failure_cause::system);
    EXPECT_EQ(std::string(failure.what()), "nothing was drawn into " + dir.file("f.png"));
    EXPECT_EQ(dir.read("f.png"), "earlier");
    EXPECT_EQ(listing(dir.path()), "f.png\n");
}

TEST(PlotFailure, AWholeFigureReplacesTheEarlierOneAndLeavesNothingElse) {
    testing::scratch_dir dir;
    dir.write("f.png", "earlier");
    {
        plot::output_file file(dir.file("f.png"));
        testing::write_file(file.temporary(), "drawn");
        EXPECT_EQ(dir.read("f.png"), "earlier");
        file.commit();
    }
    EXPECT_EQ(dir.read("f.png"), "drawn");
    EXPECT_EQ(listing(dir.path()), "f.png\n");
}

}  // namespace
}  // namespace calver
