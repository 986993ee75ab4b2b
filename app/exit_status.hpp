#pragma once
// The exit statuses of the three programs and the one shape of their messages
// on standard error, "PROGRAM: text".

#include <string>
#include <string_view>

namespace calver::app {

// Everything asked for was done.
inline constexpr int kExitSuccess = 0;
// A study that is not complete: a record failed or is missing.
inline constexpr int kExitIncomplete = 1;
// A bad argument, an input that cannot be used or files that cannot be
// written: the program stops with a message, having written nothing more.
inline constexpr int kExitBadInput = 2;
// calver_summary after a failure of its run, shown on standard error.
inline constexpr int kExitRunFailed = 255;
// calver_study stopped by a signal, after finishing the records in hand: as a
// shell reports a program the signal ended.
constexpr int exit_status_for_signal(int signal_number) {
    return 128 + signal_number;
}

// "PROGRAM: text" and a line end.
inline std::string program_message(std::string_view program, std::string_view text) {
    std::string line;
    line.reserve(program.size() + text.size() + 3);
    line.append(program).append(": ").append(text).push_back('\n');
    return line;
}

}  // namespace calver::app
