#pragma once
// The console unit: standard input read as typed lines, standard output shown at
// the end of every output statement. Internal to the text layer.

#include <string>
#include <string_view>

namespace calver::textio::detail {

// Collects one output statement's records; show() writes them to standard output
// and returns errno when that failed (0 otherwise).
void console_append(std::string_view chars, bool line_end);
int console_show();

// Reads one typed line (cooked). False at the end of standard input; sets
// `error_number` when the read itself failed.
bool console_read(std::string_view& line, int& error_number);

// True when standard output stands at the start of a line, as far as the user
// sees it: after a line end, or after the user typed a line.
bool console_at_line_start();

// Writes bytes to a file descriptor, retrying short writes; returns errno or 0.
int write_all(int fd, const char* data, std::size_t size);

}  // namespace calver::textio::detail
