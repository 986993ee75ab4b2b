#pragma once
// Shared set-up for tests of units and statements: a scratch folder, a run
// context whose file units are closed after each test, and a way to see the
// failure that an operation raises.

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.hpp"
#include "textio/run_end.hpp"
#include "textio/units.hpp"

namespace calver::textio::testing {

class UnitTest : public ::testing::Test {
  protected:
    static constexpr int kUnit = 9;

    void TearDown() override {
        for (int unit = 0; unit <= kMaxUnit; ++unit)
            close_unit(run, unit);
    }

    std::string path(const std::string& name) const { return dir.file(name); }

    void open_old(const std::string& name, int unit = kUnit) {
        ASSERT_TRUE(open_unit(run, unit, path(name), open_status::old, true));
    }
    void open_new(const std::string& name, int unit = kUnit) {
        ASSERT_TRUE(open_unit(run, unit, path(name), open_status::unknown, true));
    }

    std::string next_record(int unit = kUnit) {
        std::string_view record;
        EXPECT_TRUE(read_record(run, unit, record, true));
        return std::string(record);
    }
    bool at_end(int unit = kUnit) {
        std::string_view record;
        return !read_record(run, unit, record, true);
    }

    calver::testing::scratch_dir dir;
    run_context run;
};

// The header these tests give the failures of their own runs.
inline constexpr std::string_view kOwnHeader = "calver_summary run-time error";

// The three lines of the failure that `operation` raises; the test fails when
// it raises none.
template <class Operation>
std::string failure_of(Operation&& operation) {
    try {
        operation();
    } catch (const run_failure& failure) {
        return failure.lines(kOwnHeader);
    }
    ADD_FAILURE() << "no failure was raised";
    return {};
}

}  // namespace calver::textio::testing
