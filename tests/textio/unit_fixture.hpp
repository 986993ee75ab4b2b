#pragma once
// Shared set-up for tests of units and statements: a scratch folder, the file
// units closed after each test, and a way to run code that ends the run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/scratch_dir.hpp"
#include "textio/units.hpp"

namespace calver::textio::testing {

class UnitTest : public ::testing::Test {
  protected:
    static constexpr int kUnit = 9;

    void TearDown() override {
        for (int unit = 0; unit <= kMaxUnit; ++unit)
            close_unit(unit);
    }

    std::string path(const std::string& name) const { return dir.file(name); }

    void open_old(const std::string& name, int unit = kUnit) {
        ASSERT_TRUE(open_unit(unit, path(name), open_status::old, true));
    }
    void open_new(const std::string& name, int unit = kUnit) {
        ASSERT_TRUE(open_unit(unit, path(name), open_status::unknown, true));
    }

    std::string next_record(int unit = kUnit) {
        std::string_view record;
        EXPECT_TRUE(read_record(unit, record, true));
        return std::string(record);
    }
    bool at_end(int unit = kUnit) {
        std::string_view record;
        return !read_record(unit, record, true);
    }

    calver::testing::scratch_dir dir;
};

// Code that ends the run waits for a typed line; give it an empty console.
inline void with_closed_input() {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
}

}  // namespace calver::textio::testing
