#pragma once
// The one way a study fails: a `study_failure` with a typed cause that
// callers test (never the message) and the exit status the run ends with.
// Every stage of a run throws only this; `main` alone turns it into a message
// on standard error and a status.

#include <stdexcept>
#include <string>

namespace calver::study {

enum class failure_cause {
    refused,         // the command line or an input that cannot be used
    data,            // what the run files hold (no header, no record)
    inputs_changed,  // a run file is no longer the one the study was made from
    no_room,         // a full disk or quota: nothing more can be written
    io,              // any other failure of the system beneath the study
    signal,          // SIGINT or SIGTERM: the records in hand were finished
    plotter,         // calver_plot could not draw a figure
};

class study_failure : public std::runtime_error {
  public:
    study_failure(failure_cause cause, const std::string& message, int status,
                  int error_number = 0);

    failure_cause cause() const { return cause_; }
    int status() const { return status_; }
    // The system's error number for `no_room` and `io`, else 0.
    int error_number() const { return error_number_; }

    bool no_room() const { return cause_ == failure_cause::no_room; }
    // A failure of the environment (the system, a signal, the plotter), not
    // of the data: it never marks a record failed, and the same command goes
    // on later.
    bool of_environment() const;

  private:
    failure_cause cause_;
    int status_;
    int error_number_;
};

// A refusal: the study cannot run, or cannot go on, as asked (status 2).
study_failure refused(const std::string& message);

// What the run files hold makes the study impossible (status 2).
study_failure bad_data(const std::string& message);

// A run file changed under the study (status 2).
study_failure inputs_changed(const std::string& message);

// The cause of a system error number: no_room for ENOSPC and EDQUOT, else io.
failure_cause system_cause(int error_number);

// "`what`: the system's text for `error_number`", of its system_cause
// (status 2).
study_failure system_failure(const std::string& what, int error_number);
[[noreturn]] void throw_system_failure(const std::string& what, int error_number);

// Stopped by `signal_number` (status 128 + the signal).
study_failure stopped_by(int signal_number, const std::string& message);

// SIGINT, SIGTERM or "a signal", for messages.
const char* signal_name(int number);

}  // namespace calver::study
