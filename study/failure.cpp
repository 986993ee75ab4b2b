/*
 * Builds the failures the study throws, so that a caller names the kind of failure and the exit
 * status follows from it. The functions return the failure for the caller to throw, except
 * throw_system_failure, which throws it itself. System errors go through system_cause first, and
 * of the failures built here they alone carry an error number.
 */
#include "study/failure.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/exit_status.hpp"

namespace calver::study {

study_failure::study_failure(failure_cause cause, const std::string& message, int status,
                             int error_number)
    : std::runtime_error(message), cause_(cause), status_(status), error_number_(error_number) {}

// The switch lists every cause and has no default, so a compiler can warn when a new one is left
// unsorted; the last return serves only a value outside the enumeration.
bool study_failure::of_environment() const {
    switch (cause_) {
        case failure_cause::no_room:
        case failure_cause::io:
        case failure_cause::signal:
        case failure_cause::plotter:
            return true;
        case failure_cause::refused:
        case failure_cause::data:
        case failure_cause::inputs_changed:
            return false;
    }
    return false;
}

study_failure refused(const std::string& message) {
    return {failure_cause::refused, message, app::kExitBadInput};
}

study_failure bad_data(const std::string& message) {
    return {failure_cause::data, message, app::kExitBadInput};
}

study_failure inputs_changed(const std::string& message) {
    return {failure_cause::inputs_changed, message, app::kExitBadInput};
}

failure_cause system_cause(int error_number) {
    return error_number == ENOSPC || error_number == EDQUOT ? failure_cause::no_room
                                                            : failure_cause::io;
}

// The number is taken by value, so cause, text and stored number agree even if building the
// message changes errno.
study_failure system_failure(const std::string& what, int error_number) {
    return {system_cause(error_number), what + ": " + std::strerror(error_number),
            app::kExitBadInput, error_number};
}

void throw_system_failure(const std::string& what, int error_number) {
    throw system_failure(what, error_number);
}

study_failure stopped_by(int signal_number, const std::string& message) {
    return {failure_cause::signal, message, app::exit_status_for_signal(signal_number)};
}

const char* signal_name(int number) {
    return number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace calver::study
