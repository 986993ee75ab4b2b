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

// The first of the three failure lines for the program's own failures.
inline constexpr std::string_view kRunTimeErrorHeader = "calver_summary run-time error";
// The first line for failures that the operating system reported.
inline constexpr std::string_view kSystemErrorHeader = "System Error:";

// The failure of an operation: the header line, the message, the operation
// (OPEN, READ, WRITE, CLOSE, REWIND or BACKSPACE) and its unit. Callers that
// know more of the cause in the user's terms may set `hint`, a sentence shown
// before the three lines.
class run_failure : public std::exception {
  public:
    run_failure(std::string_view header, std::string_view message, std::string_view operation,
                int unit, int error_number = 0);

    const std::string& header() const { return header_; }
    const std::string& message() const { return message_; }
    const std::string& operation() const { return operation_; }
    int unit() const { return unit_; }
    // The system's error number of a failure it reported; 0 for the program's own.
    int error_number() const { return error_number_; }

    // The three lines, each "? " and a line end: header, message, and the
    // operation with its unit, as in READ(UNIT=9,...
    std::string lines() const;
    const char* what() const noexcept override { return message_.c_str(); }

    std::string hint;

  private:
    std::string header_;
    std::string message_;
    std::string operation_;
    int unit_;
    int error_number_;
};

// Raises the failure of the program's own kind.
[[noreturn]] void io_failure(std::string_view message, std::string_view operation, int unit);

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
// RETURN to quit the program." and a wait for one typed line. Returns the
// exit status, 255.
int finish_failed_run(run_context& run, const run_failure& failure);

}  // namespace calver::textio
