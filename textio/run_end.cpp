#include "textio/run_end.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/console.hpp"
#include "textio/units.hpp"

namespace calver::textio {
namespace {

std::string unit_text(int unit) {
    if (unit == console) return "*";
    if (unit == internal_unit) return "INTERNAL";
    return std::to_string(unit);
}

bool g_failing = false;

[[noreturn]] void end_failed_run(std::string_view header, std::string_view message,
                                 std::string_view operation, int unit) {
    if (g_failing) std::_Exit(255);  // a failure while failing: nothing more to save
    g_failing = true;
    // Everything written before the failure reaches the files first.
    (void)close_all_units(nullptr, nullptr);
    if (!detail::console_at_line_start()) detail::console_append("", true);
    (void)detail::console_show();  // a console that failed has no one left to tell

    std::string lines;
    lines.append("? ").append(header).append("\n");
    lines.append("? ").append(message).append("\n");
    lines.append("? ").append(operation).append("(UNIT=").append(unit_text(unit)).append(",...\n");
    (void)detail::write_all(STDERR_FILENO, lines.data(), lines.size());

    detail::console_append("Press RETURN to quit the program.", false);
    (void)detail::console_show();
    std::string_view ignored;
    int err = 0;
    (void)detail::console_read(ignored, err);
    std::_Exit(255);
}

}  // namespace

void pause_run(std::string_view message) {
    std::string line = " ";
    line.append(message);
    detail::console_append(line, true);
    end_output_statement(console);
    std::string_view ignored;
    int err = 0;
    if (!detail::console_read(ignored, err)) {
        if (err != 0) io_system_failure(err, "READ", console);
        io_failure("Attempt to read past end of file", "READ", console);
    }
}

void stop_run(std::string_view message) {
    if (message != " ") {
        detail::console_append(message, true);
        end_output_statement(console);
    }
    std::string operation;
    int unit = 0;
    if (int err = close_all_units(&operation, &unit); err != 0) {
        io_system_failure(err, operation, unit);
    }
    std::_Exit(0);
}

void io_failure(std::string_view message, std::string_view operation, int unit) {
    end_failed_run(kRunTimeErrorHeader, message, operation, unit);
}

void io_system_failure(int error_number, std::string_view operation, int unit,
                       std::string_view detail) {
    std::string message = std::strerror(error_number);
    if (!detail.empty()) message.append(": ").append(detail);
    end_failed_run("System Error:", message, operation, unit);
}

}  // namespace calver::textio
