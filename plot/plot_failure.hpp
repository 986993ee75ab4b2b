#pragma once
// The one way calver_plot fails: a `plot_failure` with a typed cause that
// callers test (never the message). Every step throws only this; run() alone
// says it on standard error as "calver_plot: ..." and the program ends with
// the status of a refusal, whatever the cause.
#include <stdexcept>
#include <string>

namespace calver::plot {

enum class plot_failure_cause {
    refused,  // the command line, or an input that cannot be opened or used
    data,     // what an input file holds: "FILE:LINE: what is wrong"
    system,   // the system beneath: a figure or its values that could not be written
};

class plot_failure : public std::runtime_error {
  public:
    plot_failure(plot_failure_cause cause, const std::string& message)
        : std::runtime_error(message), cause_(cause) {}
    plot_failure_cause cause() const { return cause_; }

  private:
    plot_failure_cause cause_;
};

inline plot_failure refused(const std::string& message) {
    return {plot_failure_cause::refused, message};
}
inline plot_failure bad_input(const std::string& message) {
    return {plot_failure_cause::data, message};
}
inline plot_failure cannot_write(const std::string& message) {
    return {plot_failure_cause::system, message};
}

}  // namespace calver::plot
