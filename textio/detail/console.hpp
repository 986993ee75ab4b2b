#pragma once
// The console unit of a run: its input read as typed lines, its output shown at
// the end of every output statement. Internal to the text layer.

#include <string>
#include <string_view>

namespace calver::textio::detail {

struct console_state;

// Collects one output statement's records; show() writes them to the console's
// output and returns errno when that failed (0 otherwise).
void console_append(console_state& console, std::string_view chars, bool line_end);
int console_show(console_state& console);

// Reads one typed line (cooked). False at the end of the input; sets
// `error_number` when the read itself failed.
bool console_read(console_state& console, std::string_view& line, int& error_number);

// True when the console's output stands at the start of a line, as far as the
// user sees it: after a line end, or after the user typed a line.
bool console_at_line_start(const console_state& console);

// Writes bytes to a file descriptor, retrying short writes; returns errno or 0.
int write_all(int fd, const char* data, std::size_t size);

}  // namespace calver::textio::detail
