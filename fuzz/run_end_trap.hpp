#pragma once
// The text layer ends the process on a failed conversion or a missing record
// (the run's failure path) and on the normal stop. Inside an in-process fuzz
// target either end would silently stop the fuzzer without saving the input.
// Linked with -Wl,--wrap=_Exit, these helpers turn such an end into a crash that
// the fuzzer reports and saves, so a pre-check that missed a failing input shows
// up as a reproducible finding.

namespace calver::fuzz {

// Points standard input at an empty file, so that the failure path's wait for a
// typed line returns at once instead of blocking the fuzzer.
void detach_console_input();

// Marks one call of the fuzz target: while an instance lives, an end of the run
// (status 0 or 255) traps.
class run_end_trap {
  public:
    run_end_trap();
    ~run_end_trap();
    run_end_trap(const run_end_trap&) = delete;
    run_end_trap& operator=(const run_end_trap&) = delete;
};

}  // namespace calver::fuzz
