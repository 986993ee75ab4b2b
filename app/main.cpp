#include "app/phases.hpp"

int main() {
    // Fixed storage for the whole run: the driver allocates nothing.
    static calver::app::run_state state;
    calver::app::run(state);
}
