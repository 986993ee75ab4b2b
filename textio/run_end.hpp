#pragma once
// The ends of a run: the pause, the normal stop, and the failure path that every
// operation without an error or end-of-file exit takes when it fails.

#include <string_view>

namespace calver::textio {

// The first of the three failure lines for the program's own failures.
inline constexpr std::string_view kRunTimeErrorHeader = "calver_summary run-time error";

// Shows a line of a blank and `message`, then waits for one typed line.
void pause_run(std::string_view message);

// Shows `message` unless it is a single blank, writes all pending output, closes
// every file and ends the program with status 0.
[[noreturn]] void stop_run(std::string_view message);

// Ends the run after a failure of the program's own kind: files flushed and
// closed, three lines on standard error, the RETURN prompt, status 255.
// `operation` is OPEN, READ, WRITE, CLOSE, REWIND or BACKSPACE.
[[noreturn]] void io_failure(std::string_view message, std::string_view operation, int unit);

// The same for a failure that the operating system reported with `error_number`;
// `detail` (a file name, for opens) follows the system's text when not empty.
[[noreturn]] void io_system_failure(int error_number, std::string_view operation, int unit,
                                    std::string_view detail = {});

}  // namespace calver::textio
