#pragma once
// The lines a study run says on standard error while it works, each
// "calver_study: text".

#include <string>

namespace calver::study {

// One line to the user at once (a wait, a file that could not be written).
void print_message(const std::string& text);

// What calver_plot said about a figure it drew, passed to the user as it was
// said, in whole lines.
void relay_plotter_notes(std::string said);

// The interactive program's hint without its own prefix, said by this one.
std::string hint_text(const std::string& hint);

}  // namespace calver::study
