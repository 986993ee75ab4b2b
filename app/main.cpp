#include <csignal>

#include "app/phases.hpp"
#include "textio/run_end.hpp"

int main() {
    // A closed pipe on standard output must end the run through the failure
    // path, with every file flushed, not kill the program where it stands.
    std::signal(SIGPIPE, SIG_IGN);
    // Fixed storage for the whole run: the driver allocates nothing.
    static calver::app::run_storage storage;
    calver::textio::run_context context;
    try {
        calver::app::run(context, storage);
        return 0;
    } catch (const calver::textio::run_failure& failure) {
        return calver::textio::finish_failed_run(context, failure);
    }
}
