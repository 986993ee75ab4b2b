#pragma once
// What a user relies on in a program's --help, checked without holding a copy
// of the text: its wording may change freely, these facts may not.

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace calver::testing {

// Whether `help` has a line that starts "Usage: " followed by `program`.
::testing::AssertionResult shows_usage_of(const std::string& help, const std::string& program);

// Whether `help` names `word` (an option such as "--jobs", a file name) whole:
// not inside a longer word, as "--help" stands inside "--helpful".
::testing::AssertionResult names_whole(const std::string& help, const std::string& word);

// The numbers the help's exit-status paragraph states: from the line that
// starts "Exit status" to the next blank line or the end. None when there is
// no such paragraph.
std::set<int> stated_exit_statuses(const std::string& help);

}  // namespace calver::testing
