#include <csignal>

#include "app/phases.hpp"

int main() {
    // A closed pipe on standard output must end the run through the failure
    // path, with every file flushed, not kill the program where it stands.
    std::signal(SIGPIPE, SIG_IGN);
    // Fixed storage for the whole run: the driver allocates nothing.
    static calver::app::run_state state;
    calver::app::run(state);
}
