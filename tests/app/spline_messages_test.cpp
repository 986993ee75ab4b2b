// The program's console wrapper around the spline: the classic messages, and
// the stop of the run for a series longer than the caller accepts.

#include "app/spline_messages.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/scratch_dir.hpp"
#include "textio/run_end.hpp"
#include "textio/units.hpp"

namespace {

using calver::spline_status;
using calver::app::spline_with_messages;

// A run whose console output goes to a file of the scratch folder.
class SplineMessages : public ::testing::Test {
  protected:
    // Standard input is empty, and console text lands in a file that the tests read back.
    void SetUp() override {
        in_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        out_ = ::open(dir_.file("console.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        // One descriptor serves as both the second and the third stream, so text sent to either
        // ends up in console.txt in the order written.
        run_ = std::make_unique<calver::textio::run_context>(
            calver::textio::console_streams{in_, out_, out_});
    }
    void TearDown() override {
        // The context is destroyed while the descriptors it was given are still open; closing them
        // first would leave it holding dead numbers.
        run_.reset();
        ::close(in_);
        ::close(out_);
    }
    // Reads by name while the run is still alive, so a message must have reached the file before
    // TearDown.
    std::string console() const { return dir_.read("console.txt"); }

    // Declared first and therefore destroyed last, after the context that may have files in this
    // folder.
    calver::testing::scratch_dir dir_;
    int in_ = -1, out_ = -1;
    std::unique_ptr<calver::textio::run_context> run_;
};

TEST_F(SplineMessages, SeriesTooLongShowsTheTwoLinesAndStopsTheRun) {
    ASSERT_TRUE(calver::textio::open_unit(*run_, 8, dir_.file("kept.txt"),
                                          calver::textio::open_status::unknown, true));
    calver::textio::write_record(*run_, 8, "pending", true);
    // Ten points against a limit of 9 is one too many. The 7.0f fill shows afterwards that the
    // curve was not touched.
    std::vector<float> y(10, 1.0f), curve(10, 7.0f);
    EXPECT_THROW(spline_with_messages(*run_, 10, y.data(), curve.data(), 4, 9),
                 calver::textio::run_stopped);
    EXPECT_EQ(console(),
              "\n    *** SERIES TOO LONG FOR SPLINE SUBROUTINE ***\n"
              "     *** ENLARGE MXY PARAMETER IN SUBROUTINE ***\n\n");
    EXPECT_EQ(dir_.read("kept.txt"), "pending\n");  // the stop closed every file
    EXPECT_FALSE(calver::textio::unit_is_connected(*run_, 8));
    EXPECT_EQ(curve, std::vector<float>(10, 7.0f));
}

TEST_F(SplineMessages, LostPivotShowsOneLineAndGoesOn) {
    const int n = 270023;  // period 1: the smallest series whose last pivot is lost
    std::vector<float> y(n), curve(n, 4321.0f);
    for (int i = 0; i < n; ++i)
        y[static_cast<std::size_t>(i)] = static_cast<float>(i % 17);
    // The limit equals n, so the length is accepted and the lost pivot comes back as a status
    // instead of an exception.
    EXPECT_EQ(spline_with_messages(*run_, n, y.data(), curve.data(), 1, n),
              spline_status::not_positive_definite);
    EXPECT_EQ(console(), ">> SBR SPLINE: MATRIX NOT POSITIVE DEFINITE\n");
    EXPECT_EQ(curve[0], calver::kSplineNotPositiveDefinite);
}

TEST_F(SplineMessages, OtherOutcomesAreSilentAndLeaveTheLibrarysCurve) {
    struct row {
        int n, mxy;
        spline_status status;
    };
    for (const row& r : {row{3, 3, spline_status::too_short}, row{40, 40, spline_status::ok}}) {
        // All 40 elements are compared even when n is 3, so a write past the series would show as
        // well.
        std::vector<float> y(40), shown(40, 0.0f), direct(40, 0.0f);
        for (int i = 0; i < 40; ++i)
            y[static_cast<std::size_t>(i)] = static_cast<float>((i * 7) % 11);
        EXPECT_EQ(spline_with_messages(*run_, r.n, y.data(), shown.data(), 8, r.mxy), r.status);
        EXPECT_EQ(calver::spline(r.n, y.data(), direct.data(), 8, r.mxy), r.status);
        EXPECT_EQ(shown, direct);
    }
    // Checked once after the loop, since the file collects the output of both rows.
    EXPECT_EQ(console(), "");
}

}  // namespace
