// How a study run ends: the events of a run in, its exit status and closing
// line out. One table, so that a change to the order in which the events
// count (a changed input before a full disk before a signal) shows at once.

#include "study/run/run_outcome.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

namespace calver::study {
namespace {

// The events of one run and the exact exit status and closing line they must lead to.
struct outcome_case {
    const char* name;
    run_outcome outcome;
    int status;
    std::string line;
};

void PrintTo(const outcome_case& c, std::ostream* os) {
    *os << c.name;
}

// A run that wrote its records and met no trouble; cases add their events to it. The counts stand
// in the order complete, failed, absent, left, so {4, 1, 0, 0} reads "4 complete, 1 failed, 0
// absent, 0 left". With all_known false, the line of a stopped run must add that more records are
// in the run files not read yet.
run_outcome counted(record_counts counts, bool all_known = true) {
    run_outcome outcome;
    outcome.counts = counts;
    outcome.all_records_known = all_known;
    outcome.status_file = "study/study_status.csv";
    return outcome;
}

// Takes the outcome by value and returns the changed copy, so calls can be nested to put several
// events into one run. The order of nesting has no meaning in the table, because the events
// combined there set different fields.
template <typename Change>
run_outcome with(run_outcome outcome, Change change) {
    change(outcome);
    return outcome;
}

// Shared by a case with counts and one that wrote nothing: for a changed input the line gives no
// counts, so how far the run came makes no difference to it.
const std::string kChanged =
    "a.txt changed while calver_study read it (its size or modification time is not what it "
    "was when the study began): no record read from it after the change was kept, nor its "
    "index; once it is complete, --force redoes the study from it";

// Cases with several events at once fix which one speaks. A changed input wins over a full disk
// and a signal together, and a failure of the environment wins over a signal. A new event needs a
// case of its own and one beside each event it could meet.
std::vector<outcome_case> outcome_cases() {
    // The lines expect the system's own words for these error numbers, "No space left on device"
    // and "Input/output error", after the text given here.
    const study_failure full = system_failure("cannot write record_7", ENOSPC);
    const study_failure io = system_failure("cannot write study.json", EIO);
    // A full disk sets both the failure and the flag. The failure gives the start of the line;
    // with the flag the advice becomes that the command goes on once there is room, where
    // io_error, which leaves the flag alone, expects "where it stopped".
    const auto disk_full = [&](run_outcome& o) {
        o.environment = full;
        o.disk_full = true;
    };
    const auto io_error = [&](run_outcome& o) { o.environment = io; };
    // A stop by a signal ends with 128 plus its number, as shells report it: SIGTERM is 15, giving
    // 143, and SIGINT is 2, giving 130.
    const auto sigterm = [](run_outcome& o) { o.stop_signal = SIGTERM; };
    const auto sigint = [](run_outcome& o) { o.stop_signal = SIGINT; };
    // Used on a plain run_outcome without counts, since the line then says "before writing
    // anything" in their place.
    const auto nothing_written = [](run_outcome& o) { o.reach = run_reach::nothing_written; };
    // Absent records do not spoil a run: {5, 0, 3, 0} ends with 0, while one failed record or some
    // left give 1. A failed figure or netCDF file raises the status to 2, even over a failed
    // record, yet leaves the line as the counts alone make it.
    return {
        {"all_complete", counted({5, 0, 0, 0}), 0,
         "records: 5 complete, 0 failed, 0 absent, 0 left; see study/study_status.csv"},
        {"absent_alone_is_complete", counted({5, 0, 3, 0}), 0,
         "records: 5 complete, 0 failed, 3 absent, 0 left; see study/study_status.csv"},
        {"some_failed", counted({4, 1, 0, 0}), 1,
         "records: 4 complete, 1 failed, 0 absent, 0 left; see study/study_status.csv"},
        {"some_left", counted({4, 0, 0, 2}), 1,
         "records: 4 complete, 0 failed, 0 absent, 2 left; see study/study_status.csv"},
        {"figure_failed",
         with(counted({5, 0, 0, 0}), [](run_outcome& o) { o.figures_failed = true; }), 2,
         "records: 5 complete, 0 failed, 0 absent, 0 left; see study/study_status.csv"},
        {"netcdf_failed_over_failures",
         with(counted({4, 1, 0, 0}), [](run_outcome& o) { o.netcdf_failed = true; }), 2,
         "records: 4 complete, 1 failed, 0 absent, 0 left; see study/study_status.csv"},
        {"disk_full", with(counted({3, 0, 0, 2}), disk_full), 2,
         "cannot write record_7: No space left on device; stopped with records: 3 complete, 0 "
         "failed, 0 absent, 2 left: no new record was started; the same command goes on once "
         "there is room"},
        {"io_error_before_all_known", with(counted({3, 0, 0, 0}, false), io_error), 2,
         "cannot write study.json: Input/output error; stopped with records: 3 complete, 0 "
         "failed, 0 absent, 0 left, more in the run files not read yet: the same command goes "
         "on where it stopped"},
        {"signal", with(counted({3, 1, 0, 2}), sigterm), 143,
         "stopped by SIGTERM with records: 3 complete, 1 failed, 0 absent, 2 left; the same "
         "command goes on where it stopped"},
        {"signal_before_all_known", with(counted({3, 0, 0, 0}, false), sigint), 130,
         "stopped by SIGINT with records: 3 complete, 0 failed, 0 absent, 0 left, more in the "
         "part of the run files not read yet; the same command goes on where it stopped"},
        {"environment_before_signal", with(with(counted({3, 0, 0, 2}), sigint), io_error), 2,
         "cannot write study.json: Input/output error; stopped with records: 3 complete, 0 "
         "failed, 0 absent, 2 left: the same command goes on where it stopped"},
        {"signal_before_writing", with(with(run_outcome{}, nothing_written), sigint), 130,
         "stopped by SIGINT before writing anything; the same command goes on where it stopped"},
        {"disk_full_before_writing", with(with(run_outcome{}, nothing_written), disk_full), 2,
         "cannot write record_7: No space left on device; stopped before writing anything: no "
         "new record was started; the same command goes on once there is room"},
        {"io_error_before_the_redo_replaced",
         with(with(run_outcome{}, [](run_outcome& o) { o.reach = run_reach::earlier_study_kept; }),
              io_error),
         2,
         "cannot write study.json: Input/output error; stopped before the new inputs' study "
         "replaced the earlier one: the same command goes on where it stopped"},
        {"changed_input_first",
         with(with(with(counted({3, 0, 0, 0}), disk_full), sigterm),
              [](run_outcome& o) { o.changed_input = "a.txt"; }),
         2, kChanged},
        {"changed_input_before_writing",
         with(with(run_outcome{}, nothing_written),
              [](run_outcome& o) { o.changed_input = "a.txt"; }),
         2, kChanged},
    };
}

class RunOutcome : public ::testing::TestWithParam<outcome_case> {};

// Status and line come from one call of conclude, so each case checks that the two agree on the
// same event.
TEST_P(RunOutcome, GivesOneStatusAndLine) {
    const outcome_case& c = GetParam();
    const study_report report = conclude(c.outcome);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.line, c.line);
}

INSTANTIATE_TEST_SUITE_P(Events, RunOutcome, ::testing::ValuesIn(outcome_cases()),
                         [](const ::testing::TestParamInfo<outcome_case>& param) {
                             // The name ends the test's full name, as in
                             // Events/RunOutcome.GivesOneStatusAndLine/disk_full, by which a
                             // single case can be run.
                             return std::string(param.param.name);
                         });

// TEST uses the suite name only as a label, so this test has no parameter and does not run once
// for each case of the table.
TEST(RunOutcome, OnlyAWholeRunDrawsTheStudyFigures) {
    // One record failed and one is left, yet the run counts as run to its end: the counts do not
    // matter here, only what cut the run short.
    EXPECT_TRUE(ran_to_end(counted({1, 1, 0, 1})));
    // This outcome and the two below start from one complete record and nothing else wrong, so the
    // single event added to each must be enough by itself to make the answer false.
    run_outcome stopped = counted({1, 0, 0, 0});
    stopped.stop_signal = SIGINT;
    EXPECT_FALSE(ran_to_end(stopped));
    run_outcome cut = counted({1, 0, 0, 0});
    // The disk_full flag stays unset: a failure of the environment is enough without it.
    cut.environment = system_failure("cannot write x", EIO);
    EXPECT_FALSE(ran_to_end(cut));
    run_outcome changed = counted({1, 0, 0, 0});
    changed.changed_input = "a.txt";
    EXPECT_FALSE(ran_to_end(changed));
}

}  // namespace
}  // namespace calver::study
