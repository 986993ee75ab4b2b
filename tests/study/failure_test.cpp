// The one way a study fails: each kind of failure carries its cause and the
// status the run ends with, and only the environment's leave the data's
// verdict open.

#include "study/failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

namespace calver::study {
namespace {

// Pairs failures built by the study's helper functions with the cause, exit status, environment
// flag and message each must carry. One parameterized test checks those four against every row
// without throwing anything. A plain test then covers what the rows leave out: the kept error
// number, the mapping from error number to cause, and the helper that throws.
struct failure_case {
    const char* name;
    study_failure failure;
    failure_cause cause;
    // A signal gives 128 plus its number, as shells report it: SIGINT is 2, so 130, and SIGTERM is
    // 15, so 143. The other rows end with 2.
    int status;
    bool of_environment;
    const char* message;
};

// GoogleTest finds this through the namespace of failure_case, so it must stay beside the type;
// without it a failing row would be printed as raw bytes.
void PrintTo(const failure_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<failure_case> failure_cases() {
    return {
        {"refused", refused("no list"), failure_cause::refused, 2, false, "no list"},
        {"bad_data", bad_data("no header"), failure_cause::data, 2, false, "no header"},
        {"inputs_changed", inputs_changed("a.txt changed"), failure_cause::inputs_changed, 2, false,
         "a.txt changed"},
        {"no_space", system_failure("cannot write x", ENOSPC), failure_cause::no_room, 2, true,
         "cannot write x: No space left on device"},
        {"quota", system_failure("cannot write x", EDQUOT), failure_cause::no_room, 2, true,
         "cannot write x: Disk quota exceeded"},
        {"io", system_failure("cannot read y", EIO), failure_cause::io, 2, true,
         "cannot read y: Input/output error"},
        {"sigint", stopped_by(SIGINT, "stopped"), failure_cause::signal, 130, true, "stopped"},
        {"sigterm", stopped_by(SIGTERM, "stopped"), failure_cause::signal, 143, true, "stopped"},
        {"plotter", study_failure(failure_cause::plotter, "its figure", 2), failure_cause::plotter,
         2, true, "its figure"},
    };
}

class StudyFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(StudyFailure, CarriesItsCauseAndStatus) {
    const failure_case& c = GetParam();
    EXPECT_EQ(c.failure.cause(), c.cause);
    EXPECT_EQ(c.failure.status(), c.status);
    EXPECT_EQ(c.failure.of_environment(), c.of_environment);
    EXPECT_EQ(std::string(c.failure.what()), c.message);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StudyFailure, ::testing::ValuesIn(failure_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(StudyFailure, SystemFailureKeepsTheErrorNumber) {
    EXPECT_EQ(system_cause(ENOSPC), failure_cause::no_room);
    EXPECT_EQ(system_cause(EIO), failure_cause::io);
    // ENOSPC and EDQUOT share the cause no_room, so the error number is what still tells them
    // apart; a failure made by refused has 0.
    EXPECT_EQ(system_failure("x", EDQUOT).error_number(), EDQUOT);
    EXPECT_EQ(refused("x").error_number(), 0);
    EXPECT_THROW(throw_system_failure("x", EIO), study_failure);
}

}  // namespace
}  // namespace calver::study
