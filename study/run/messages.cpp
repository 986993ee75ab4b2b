#include "study/run/messages.hpp"

#include <unistd.h>

#include <iostream>
#include <string_view>

#include "app/exit_status.hpp"
#include "app/hints.hpp"
#include "study/run/study_run.hpp"

namespace calver::study {

void print_message(const std::string& text) {
    std::cerr << app::program_message(kProgram, text);
}

void relay_plotter_notes(std::string said) {
    // What was kept of it may end inside a line: whole lines only.
    said.erase(said.find_last_of('\n') == std::string::npos ? 0 : said.find_last_of('\n') + 1);
    // One write, so that workers drawing at once do not interleave.
    for (std::size_t at = 0; at < said.size();) {
        const ssize_t n = ::write(STDERR_FILENO, said.data() + at, said.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
}

std::string hint_text(const std::string& hint) {
    std::string_view text = hint;
    if (text.substr(0, app::kHintPrefix.size()) == app::kHintPrefix)
        text.remove_prefix(app::kHintPrefix.size());
    return std::string(text);
}

}  // namespace calver::study
