/*
 * Handles the pause, the normal stop and the failure of a run. The io_ functions turn a cause into
 * a thrown run_failure, whose lines() builds the text for the user; finish_failed_run() shows that
 * text once a caller has caught the failure. pause_run() and stop_run() raise their own errors the
 * same way, while finish_failed_run() drops the errors it meets.
 */
#include "textio/run_end.hpp"

#include <cstring>
#include <string>

#include "textio/detail/console.hpp"
#include "textio/detail/run_data.hpp"
#include "textio/units.hpp"

namespace calver::textio {
namespace {

std::string unit_text(int unit) {
    if (unit == console) return "*";
    if (unit == internal_unit) return "INTERNAL";
    return std::to_string(unit);
}

}  // namespace

std::string_view failure_message(failure_cause cause) {
    switch (cause) {
        case failure_cause::end_of_file:
            return "Attempt to read past end of file";
        case failure_cause::illegal_character:
            return "Illegal character in numeric input";
        case failure_cause::not_connected:
            return "Unit not connected";
        case failure_cause::not_writable:
            return "File not open for write";
        // These causes have no fixed text: their message is given where the failure is raised, so
        // the io_failure() without a message is not meant for them.
        case failure_cause::open_refused:
        case failure_cause::system:
        case failure_cause::program:
            break;
    }
    return {};
}

run_failure::run_failure(failure_cause cause, std::string_view message, std::string_view operation,
                         int unit, int error_number)
    : cause_(cause),
      message_(message),
      operation_(operation),
      unit_(unit),
      error_number_(error_number) {}

std::string run_failure::lines(std::string_view own_header) const {
    std::string lines;
    lines.append("? ")
        .append(cause_ == failure_cause::system ? kSystemErrorHeader : own_header)
        .append("\n");
    lines.append("? ").append(message_).append("\n");
    lines.append("? ")
        .append(operation_)
        .append("(UNIT=")
        .append(unit_text(unit_))
        .append(",...\n");
    return lines;
}

void io_failure(failure_cause cause, std::string_view operation, int unit) {
    throw run_failure(cause, failure_message(cause), operation, unit);
}

void io_failure(failure_cause cause, std::string_view message, std::string_view operation,
                int unit) {
    throw run_failure(cause, message, operation, unit);
}

void io_system_failure(int error_number, std::string_view operation, int unit,
                       std::string_view detail) {
    // The text comes from the number passed in, not from errno, so the caller has to save errno
    // before other calls change it.
    std::string message = std::strerror(error_number);
    if (!detail.empty()) message.append(": ").append(detail);
    throw run_failure(failure_cause::system, message, operation, unit, error_number);
}

void pause_run(run_context& run, std::string_view message, bool end_of_input_ends_well) {
    std::string line = " ";
    line.append(message);
    detail::console_state& console_unit = run.data().console;
    detail::console_append(console_unit, line, true);
    end_output_statement(run, console);
    std::string_view ignored;
    int err = 0;
    // A false return with err still 0 is the end of the input. A nonzero err is a system error and
    // raises even when end_of_input_ends_well is set.
    if (!detail::console_read(console_unit, ignored, err)) {
        if (err != 0) io_system_failure(err, "READ", console);
        if (!end_of_input_ends_well) io_failure(failure_cause::end_of_file, "READ", console);
    }
}

void write_error_line(run_context& run, std::string_view line) {
    std::string text(line);
    // The line end is joined on first, so that the whole line goes out in one write_all() call.
    text += '\n';
    (void)detail::write_all(run.data().console.error, text.data(), text.size());
}

void stop_run(run_context& run, std::string_view message) {
    // Exactly one blank suppresses the line; an empty message still goes to the console.
    if (message != " ") {
        detail::console_append(run.data().console, message, true);
        end_output_statement(run, console);
    }
    std::string operation;
    int unit = 0;
    // The failure names the operation and unit that close_all_units() reports, since the stop
    // itself has neither.
    if (int err = close_all_units(run, &operation, &unit); err != 0) {
        io_system_failure(err, operation, unit);
    }
}

void finish_failed_run(run_context& run, const run_failure& failure, std::string_view own_header) {
    detail::console_state& console_unit = run.data().console;
    // Everything written before the failure reaches the files first. Errors met
    // now have no one left to be reported to.
    (void)close_all_units(run, nullptr, nullptr);
    if (!detail::console_at_line_start(console_unit))
        detail::console_append(console_unit, "", true);
    (void)detail::console_show(console_unit);

    // The console's output has been shown by now, so the error text, which goes straight to its
    // descriptor, is written after it.
    std::string text;
    if (!failure.hint.empty()) text.append(failure.hint).append("\n");
    text.append(failure.lines(own_header));
    (void)detail::write_all(console_unit.error, text.data(), text.size());

    // The prompt goes through the console's buffer and is shown explicitly before the read waits.
    detail::console_append(console_unit, "Press RETURN to quit the program.", false);
    (void)detail::console_show(console_unit);
    std::string_view ignored;
    int err = 0;
    (void)detail::console_read(console_unit, ignored, err);
}

}  // namespace calver::textio
