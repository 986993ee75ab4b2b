#pragma once
// What the command lines of calver_study and calver_plot, both parsed with
// CLI11, have in common: --version, an error told as "PROGRAM: message", and
// the exit status of a parse that ends the run.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

#include "app/exit_status.hpp"

namespace calver::app {

// `program` must outlive `cli`.
inline void declare_common_options(CLI::App& cli, std::string_view program) {
    cli.set_version_flag("--version", std::string(program) + " " CALVER_VERSION,
                         "print the version and exit");
    cli.failure_message([program](const CLI::App* self, const CLI::Error& e) {
        return std::string(program) + ": " + CLI::FailureMessage::simple(self, e);
    });
}

// The exit status after a parse that ended the run: a success for --help and
// --version (their text written), kExitBadInput after an error (told).
inline int exit_status_of_parse(const CLI::App& cli, const CLI::ParseError& error) {
    return cli.exit(error) == 0 ? kExitSuccess : kExitBadInput;
}

}  // namespace calver::app
