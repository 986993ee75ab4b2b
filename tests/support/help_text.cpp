/*
 * Searches a program's help text by plain substring search and then judges the characters around
 * each hit. The two assertion helpers try one occurrence after another until one has acceptable
 * neighbours, and on failure quote the whole help text. The exit-status reader instead cuts out
 * one paragraph and collects the numbers in it.
 */
#include "support/help_text.hpp"

#include <cctype>

namespace calver::testing {
namespace {

// Characters that continue a word or an option name.
bool word_character(char c) {
    // The cast matters because isalnum is undefined for a negative char, which a non-ASCII byte
    // can be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
}

}  // namespace

::testing::AssertionResult shows_usage_of(const std::string& help, const std::string& program) {
    const std::string usage = "Usage: " + program;
    for (std::size_t at = help.find(usage); at != std::string::npos;
         at = help.find(usage, at + 1)) {
        const std::size_t after = at + usage.size();
        const bool line_start = at == 0 || help[at - 1] == '\n';
        // Looking for "cal" must not accept "Usage: calver": the character after the hit is 'v',
        // which continues the name. A space, a line feed or the end of the text does end it.
        const bool program_ends = after == help.size() || !word_character(help[after]);
        if (line_start && program_ends) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no line starts with '" << usage << "' in:\n" << help;
}

::testing::AssertionResult names_whole(const std::string& help, const std::string& word) {
    for (std::size_t at = help.find(word); at != std::string::npos; at = help.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        // A dot after the word may end a sentence, not continue the word.
        const bool starts = at == 0 || !word_character(help[at - 1]);
        // For the word "run", "run." at the end of a sentence passes, while "run.txt" does not,
        // because a word character follows the dot.
        const bool ends =
            after == help.size() || !word_character(help[after]) ||
            (help[after] == '.' && (after + 1 == help.size() || !word_character(help[after + 1])));
        if (starts && ends) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "'" << word << "' is not named in:\n" << help;
}

std::set<int> stated_exit_statuses(const std::string& help) {
    std::set<int> statuses;
    // Occurrences in the middle of a line are passed over; the test for position 0 keeps the look
    // at the preceding character inside the text.
    std::size_t at = help.find("Exit status");
    while (at != std::string::npos && at != 0 && help[at - 1] != '\n')
        at = help.find("Exit status", at + 1);
    if (at == std::string::npos) return statuses;
    const std::size_t blank_line = help.find("\n\n", at);
    const std::string paragraph =
        help.substr(at, blank_line == std::string::npos ? std::string::npos : blank_line - at);
    for (std::size_t i = 0; i < paragraph.size();) {
        if (std::isdigit(static_cast<unsigned char>(paragraph[i])) == 0) {
            ++i;
            continue;
        }
        // Consecutive digits form one number, so "12" gives 1, then 1 * 10 + 2 = 12. A range such
        // as "0-2" yields 0 and 2 but not 1.
        int number = 0;
        for (; i < paragraph.size() && std::isdigit(static_cast<unsigned char>(paragraph[i])) != 0;
             ++i)
            number = number * 10 + (paragraph[i] - '0');
        statuses.insert(number);
    }
    return statuses;
}

}  // namespace calver::testing
