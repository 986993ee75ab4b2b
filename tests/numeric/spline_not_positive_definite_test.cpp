// With period 1 the band system is the second-difference matrix alone, which is
// singular to double precision on long series: from 270023 values on, a pivot
// of its decomposition is lost. Standard output is captured to check the
// message.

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

// Runs spline with standard output sent to a file and returns what it showed.
std::string shown_by_spline(const std::vector<float>& y, std::vector<float>& curve, int period) {
    // One file per process: ctest runs the tests of this file side by side.
    const std::string path = ::testing::TempDir() + "calver_spline_not_positive_definite." +
                             std::to_string(::getpid()) + ".txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int saved = ::dup(STDOUT_FILENO);
    if (fd < 0 || saved < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
        ADD_FAILURE() << "cannot capture standard output";
        return {};
    }
    const int n = static_cast<int>(y.size());
    calver::spline(n, y.data(), curve.data(), period, n);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fd);
    std::ifstream file(path, std::ios::binary);
    std::stringstream shown;
    shown << file.rdbuf();
    std::remove(path.c_str());
    return shown.str();
}

TEST(SplineNotPositiveDefinite, LostPivotMarksTheFirstValueAndReports) {
    const int n = 270023;
    const float untouched = 4321.0f;
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i) {
        y[i] = static_cast<float>(i % 17);
    }
    std::vector<float> curve(n, untouched);
    EXPECT_EQ(shown_by_spline(y, curve, 1), ">> SBR SPLINE: MATRIX NOT POSITIVE DEFINITE\n");
    EXPECT_EQ(curve[0], calver::kSplineNotPositiveDefinite);
    for (int i = 1; i < n; ++i) {
        ASSERT_EQ(curve[i], untouched) << "position " << i + 1;
    }
}

TEST(SplineNotPositiveDefinite, OneValueLessDecomposes) {
    // The threshold 1 / (16 m) shrinks as the series grows; one row fewer and a
    // larger threshold keep every pivot.
    const int n = 270022;
    std::vector<float> y(n);
    for (int i = 0; i < n; ++i) {
        y[i] = static_cast<float>(i % 17);
    }
    std::vector<float> curve(n, 4321.0f);
    EXPECT_EQ(shown_by_spline(y, curve, 1), "");
    EXPECT_NE(curve[0], calver::kSplineNotPositiveDefinite);
    EXPECT_NE(curve[n - 1], 4321.0f);
}

}  // namespace
