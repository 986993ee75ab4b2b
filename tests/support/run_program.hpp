#pragma once
// Runs a built program as a user would: in a folder, with typed input on its
// standard input, and captures everything it shows and its exit status.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calver::testing {

struct transcript {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when it did not exit normally

    bool operator==(const transcript&) const = default;
};

// `input` is written to the program's standard input, which is then closed; with
// `close_input` the program starts with its standard input already at its end.
transcript run_program(const std::string& program, const std::string& folder,
                       const std::string& input, bool close_input = false);

// The same for a whole command line, such as the program run under another user.
transcript run_command(const std::vector<std::string>& argv, const std::string& folder,
                       const std::string& input, bool close_input = false);

// Prints a transcript for failure messages.
std::string describe(const transcript& t);

// Whole-transcript comparison, for EXPECT_TRUE: on a difference it prints both
// transcripts in full.
::testing::AssertionResult same_transcript(const transcript& got, const transcript& want);

}  // namespace calver::testing
