// The cause each failed operation carries, which callers test instead of the
// message, and hints attached where a failure is met.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "textio/layout.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"
#include "textio/units.hpp"
#include "unit_fixture.hpp"

namespace calver::textio::testing {
namespace {

using FailureCause = UnitTest;

// The failure `operation` raises; nothing when it raises none.
std::optional<run_failure> raised(const std::function<void()>& operation) {
    // Only run_failure is caught; an exception of another type passes through and fails the test.
    try {
        operation();
    } catch (const run_failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// Each row runs one failing operation and checks the cause and, where the text is fixed by the
// test, the message. The rows share one unit, so it is closed after each.
TEST_F(FailureCause, EachFailedOperationCarriesItsCause) {
    // With a single record in the file, the first read succeeds and the second meets the end.
    dir.write("one.txt", "only\n");
    const layout integer("(i6)");
    struct row {
        const char* name;
        std::function<void()> operation;
        failure_cause cause;
        const char* message;  // nullptr: the system's text
    };
    // In the conversion row the six-column field holds "  12a4", so the letter stands among
    // digits. The row for a missing connection writes to unit 12, which this test does not open.
    const row rows[] = {
        {"past the end",
         [&] {
             open_old("one.txt");
             std::string_view record;
             read_record(run, kUnit, record, false);
             read_record(run, kUnit, record, false);
         },
         failure_cause::end_of_file, "Attempt to read past end of file"},
        {"letters in an integer field",
         [&] {
             int value = 0;
             read_layout_internal("  12a4", integer, value);
         },
         failure_cause::illegal_character, "Illegal character in numeric input"},
        {"write on no connection", [&] { write_record(run, 12, "x", true); },
         failure_cause::not_connected, "Unit not connected"},
        {"a blank name", [&] { open_unit(run, kUnit, "   ", open_status::old); },
         failure_cause::open_refused, "Bad file specification"},
        {"a missing file", [&] { open_unit(run, kUnit, path("absent.txt"), open_status::old); },
         failure_cause::system, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::optional<run_failure> failure = raised(r.operation);
        // The checks below dereference the optional, so an absent failure must stop the test here.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->cause(), r.cause);
        // The system's wording can differ between platforms, so a null message leaves it
        // unchecked.
        if (r.message != nullptr) {
            EXPECT_EQ(failure->message(), r.message);
        }
        // The causes of one fixed text say it; the others leave it to the raiser.
        const bool fixed =
            r.cause != failure_cause::open_refused && r.cause != failure_cause::system;
        // The message is turned into a string_view only for a fixed cause. The system row has a
        // null pointer there, from which no string_view may be built.
        EXPECT_EQ(failure_message(r.cause),
                  fixed ? std::string_view(r.message) : std::string_view());
        // Frees the unit, so that the next row does not start with this row's file connected.
        close_unit(run, kUnit);
    }
}

// Compares the complete text of both forms. A numbered unit appears as its number, 8 here, and the
// console as an asterisk.
TEST(FailureLines, TheProgramHeadsItsOwnFailuresAndTheSystemItsOwn) {
    const run_failure own(failure_cause::illegal_character, "Illegal character in numeric input",
                          "READ", 8);
    EXPECT_EQ(own.lines("some_program run-time error"),
              "? some_program run-time error\n? Illegal character in numeric input\n"
              "? READ(UNIT=8,...\n");
    // For the system cause the first line is the system heading, and the program heading passed in
    // does not appear.
    const run_failure system(failure_cause::system, "No space left on device", "WRITE", console,
                             ENOSPC);
    EXPECT_EQ(system.lines("some_program run-time error"),
              "? System Error:\n? No space left on device\n? WRITE(UNIT=*,...\n");
}

// Covers four paths through with_hint: a failure without a hint, one that already has a hint, one
// for which the callback has nothing to offer, and an operation that succeeds.
TEST(WithHint, AttachesItsHintUnlessTheFailureHasOneAndPassesResultsThrough) {
    auto fail_with = [](std::string hint) {
        run_failure failure(failure_cause::end_of_file, "Attempt to read past end of file", "READ",
                            9);
        failure.hint = std::move(hint);
        throw failure;
    };
    // Offers a hint for the end of file only; the empty string stands for no hint.
    auto hint_for = [](const run_failure& failure) {
        return failure.cause() == failure_cause::end_of_file ? std::string("the hint")
                                                             : std::string();
    };
    // The failure is thrown with an empty hint, so the callback's text must be filled in.
    const std::optional<run_failure> bare =
        raised([&] { with_hint([&] { fail_with(""); }, hint_for); });
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->hint, "the hint");

    // The hint set nearest to the failure wins: the callback would offer "the hint" for this same
    // cause, yet "met first" has to survive.
    const std::optional<run_failure> hinted =
        raised([&] { with_hint([&] { fail_with("met first"); }, hint_for); });
    ASSERT_TRUE(hinted.has_value());
    EXPECT_EQ(hinted->hint, "met first");

    // Here the cause is a missing connection, for which the callback returns an empty string; the
    // failure must still come through, with its hint empty.
    const std::optional<run_failure> other = raised(
        [&] { with_hint([] { io_failure(failure_cause::not_connected, "WRITE", 3); }, hint_for); });
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->hint, "");

    // Without a failure the operation's own return value comes back, so a call can be wrapped
    // without losing its result.
    EXPECT_EQ(with_hint([] { return 42; }, hint_for), 42);
}

}  // namespace
}  // namespace calver::textio::testing
