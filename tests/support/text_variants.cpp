/*
 * Derives variants of a text by rewriting its line ends or swapping blank runs for tabs. Tab
 * replacement splits the text into lines, converts those long enough to be data lines and joins
 * them again with the line feeds they had.
 */
#include "support/text_variants.hpp"

#include <iterator>
#include <stdexcept>

namespace calver::testing {
namespace {

// The length of a run file's data line up to its last statistic.
constexpr std::size_t kDataLineColumns = 171;
constexpr std::size_t kTabStop = 8;

std::string tabbed_line(std::string line) {
    if (line.size() < kDataLineColumns) return line;
    // From the right, so that the runs still to be replaced keep their columns.
    for (auto it = std::rbegin(kTabbedRunStarts); it != std::rend(kTabbedRunStarts); ++it) {
        const std::size_t start = *it;
        // The run reaches to the next tab stop: start 12 gives 8 - 4 = 4 blanks, start 40 gives 8
        // - 0 = 8. Replacing the run at 12 first would shift the later one from 40 to 37.
        const std::size_t length = kTabStop - start % kTabStop;
        if (line.compare(start, length, std::string(length, ' ')) != 0)
            throw std::logic_error("no blank run at column " + std::to_string(start + 1) +
                                   " for a tab to stand in for");
        line.replace(start, length, "\t");
    }
    return line;
}

}  // namespace

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string without_final_line_feed(const std::string& text) {
    // The empty test comes first because back() needs a character. Only one line feed goes, so two
    // at the end leave one.
    return text.empty() || text.back() != '\n' ? text : text.substr(0, text.size() - 1);
}

std::string with_tabs(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out += tabbed_line(text.substr(start, end == std::string::npos ? end : end - start));
        // A last line without a line feed does not gain one.
        if (end == std::string::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace calver::testing
