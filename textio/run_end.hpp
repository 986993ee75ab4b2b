#pragma once
// The ends of a run: the pause, the normal stop, and the failure that every
// operation without an error or end-of-file exit raises when it fails. A
// failure is a value (run_failure) that returns to the caller; what the user
// is shown of it, and the exit status, are the caller's to decide.

#include <exception>
#include <string>
#include <string_view>

#include "textio/run_context.hpp"

namespace calver::textio {

// What a failure is, for callers that react to some of them. The text layer
// sets the cause where it raises the failure; callers test the cause, never
// the message.
enum class failure_cause {
    end_of_file,        // a read past the last record
    illegal_character,  // a numeric field that does not convert
    not_connected,      // an operation on a unit no file is connected to
    not_writable,       // a write to a file opened read-only
    open_refused,       // an OPEN the layer itself refuses (bad name, unit or reopen)
    system,             // reported by the operating system: error_number() tells what
    program,            // raised by the program with its own message
};

// The message of each cause the layer raises with a fixed text.
std::string_view failure_message(failure_cause cause);

// The first line of a failure the operating system reported. That of the
// program's own failures is the program's to give (see lines()).
inline constexpr std::string_view kSystemErrorHeader = "System Error:";

// The failure of an operation: its cause and message, the operation (OPEN,
// READ, WRITE, CLOSE, REWIND or BACKSPACE) and its unit. Callers that know
// more of the cause in the user's terms may set `hint`, a sentence shown
// before the three lines.
class run_failure : public std::exception {
  public:
    run_failure(failure_cause cause, std::string_view message, std::string_view operation, int unit,
                int error_number = 0);

    failure_cause cause() const { return cause_; }
    const std::string& message() const { return message_; }
    const std::string& operation() const { return operation_; }
    int unit() const { return unit_; }
    // The system's error number of a failure it reported; 0 for the program's own.
    int error_number() const { return error_number_; }

    // The three lines, each "? " and a line end: the header (`own_header` for
    // every cause but system, whose header is kSystemErrorHeader), the
    // message, and the operation with its unit, as in READ(UNIT=9,...
    std::string lines(std::string_view own_header) const;
    const char* what() const noexcept override { return message_.c_str(); }

    std::string hint;

  private:
    failure_cause cause_;
    std::string message_;
    std::string operation_;
    int unit_;
    int error_number_;
};

// Runs `step`; a run_failure it raises leaves with the hint that
// `hint_for(failure)` gives (none when it gives an empty one), unless it
// carries a hint already. The hint is thus attached where the failure is met,
// by the code that knows what the step was doing.
template <class Step, class HintFor>
decltype(auto) with_hint(Step&& step, HintFor&& hint_for) {
    try {
        return step();
    } catch (run_failure& failure) {
        if (failure.hint.empty()) failure.hint = hint_for(static_cast<const run_failure&>(failure));
        throw;
    }
}

// Raises a failure of one of the causes with a fixed message.
[[noreturn]] void io_failure(failure_cause cause, std::string_view operation, int unit);

// Raises a failure of `cause` with its own message.
[[noreturn]] void io_failure(failure_cause cause, std::string_view message,
                             std::string_view operation, int unit);

// Raises a failure that the operating system reported with `error_number`;
// `detail` (a file name, for opens) follows the system's text when not empty.
[[noreturn]] void io_system_failure(int error_number, std::string_view operation, int unit,
                                    std::string_view detail = {});

// Shows a line of a blank and `message` on the run's console, then waits for
// one typed line. The end of the console input is a failed read; with
// `end_of_input_ends_well` it is taken as the acknowledgement instead.
void pause_run(run_context& run, std::string_view message, bool end_of_input_ends_well = false);

// Writes one line to the console's error stream at once, past the output
// buffer: a note for the user that is no part of the run's output.
void write_error_line(run_context& run, std::string_view line);

// The normal stop: shows `message` unless it is a single blank, writes all
// pending output and closes every file. A file that cannot be written raises
// the failure; otherwise the caller ends with status 0.
void stop_run(run_context& run, std::string_view message);

// Thrown by code that stops the run from deep inside (after stop_run), so that
// the stop unwinds its callers back to the one that ends the program.
struct run_stopped {};

// What the interactive program does with a failure: every file closed with its
// pending output written, the console's output ended at a line end, the hint
// (if any) and the three lines on the console's error stream, then "Press
// RETURN to quit the program." and a wait for one typed line. `own_header`
// heads the program's own failures.
void finish_failed_run(run_context& run, const run_failure& failure, std::string_view own_header);

}  // namespace calver::textio
