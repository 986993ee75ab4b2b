#pragma once
// The forms a text file may take besides plain LF lines, every one of which a
// reader must take exactly as the plain text: CR LF line ends, tabs for blank
// runs, no line feed after the last line. The tests of every program build
// their variants here, so that each variant means the same everywhere.

#include <cstddef>
#include <string>

namespace calver::testing {

// Every line feed preceded by a carriage return.
std::string with_crlf(const std::string& text);

// Without the line feed after the last line, when there is one.
std::string without_final_line_feed(const std::string& text);

// The blank runs a run file's data lines hold in their skipped columns,
// columns 13-16 and 41-48: each ends on a tab stop, so that one tab stands
// for exactly its blanks and the columns after it stay where they were.
inline constexpr std::size_t kTabbedRunStarts[] = {12, 40};  // 0-based

// A run file with each of those blank runs of its data lines (lines of 171
// columns or more, the header and the list file's names being shorter)
// replaced by one tab. Throws std::logic_error for a data line without
// blanks there, whose tabbed form would not be the same text.
std::string with_tabs(const std::string& text);

}  // namespace calver::testing
