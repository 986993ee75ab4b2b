// The too-long path of spline ends the process, so it runs in a death test; the
// child's standard output goes to a file that the parent then reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/spline.hpp"

namespace {

TEST(SplineDeathTest, TooLongSeriesShowsTheMessageAndStops) {
    // One file per process, so that builds testing side by side do not share it.
    const std::string path = ::testing::TempDir() + "calver_spline_too_long_output." +
                             std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    std::vector<float> y(11, 1.0f);
    std::vector<float> curve(11, 5.0f);
    EXPECT_EXIT(
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) std::_Exit(99);
            calver::spline(11, y.data(), curve.data(), 10, 10);
            std::_Exit(98);  // not reached: the run has ended
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream file(path, std::ios::binary);
    std::stringstream shown;
    shown << file.rdbuf();
    EXPECT_EQ(shown.str(),
              "\n"
              "    *** SERIES TOO LONG FOR SPLINE SUBROUTINE ***\n"
              "     *** ENLARGE MXY PARAMETER IN SUBROUTINE ***\n"
              "\n");
    std::remove(path.c_str());
}

}  // namespace
