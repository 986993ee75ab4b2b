#include "run_end_trap.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace calver::fuzz {
namespace {

bool g_inside_target = false;

}  // namespace

void detach_console_input() {
    int null_input = ::open("/dev/null", O_RDONLY);
    if (null_input >= 0) {
        ::dup2(null_input, STDIN_FILENO);
        ::close(null_input);
    }
}

run_end_trap::run_end_trap() {
    g_inside_target = true;
}
run_end_trap::~run_end_trap() {
    g_inside_target = false;
}

}  // namespace calver::fuzz

extern "C" [[noreturn]] void __real__Exit(int status);

// Every reference to _Exit in the linked objects lands here. Only the run's own
// statuses (0 after a stop, 255 after a failure) trap, and only inside the
// target: the fuzzer's own exits (timeouts, crash reports) keep their meaning.
extern "C" [[noreturn]] void __wrap__Exit(int status) {
    if (calver::fuzz::g_inside_target && (status == 0 || status == 255)) {
        calver::fuzz::g_inside_target = false;  // the crash report exits normally
        std::fprintf(stderr, "fuzz target ended the run with status %d\n", status);
        __builtin_trap();
    }
    __real__Exit(status);
}
