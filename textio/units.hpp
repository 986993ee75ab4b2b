#pragma once
// Units: the console and numbered connections to sequential text files, with the
// record, buffering, truncate-on-write and end-of-file rules the program's files
// depend on. The units belong to a run context. Every operation that fails
// without a requested error or end-of-file exit raises the run's failure
// (run_failure, run_end.hpp), which returns to the caller.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "textio/run_context.hpp"

namespace calver::textio {

// Unit numbers beside the file units 0 to 99: the console, and the pseudo unit
// named in failures of a read from a text (an internal record).
inline constexpr int console = -1;
inline constexpr int internal_unit = -2;
inline constexpr int kMaxUnit = 99;

enum class open_status { old, unknown };

// What an open with an error exit reports when it failed.
struct open_error {
    int error_number = 0;  // 0 for the program's own refusals
    std::string message;
};

// Connects `unit` to the file named by `name` (leading and trailing blanks are
// not part of the path). Returns true on success. With `error_exit` a failed open
// returns false and fills `error`; without it the run ends.
bool open_unit(run_context& run, int unit, std::string_view name, open_status status,
               bool error_exit = false, open_error* error = nullptr);

// Delivers the next record of the unit, cooked (no carriage returns, tabs
// expanded), valid until the next operation on the unit. Returns false at the end
// of file when `end_of_file_exit` is set; without it the end of file ends the run.
bool read_record(run_context& run, int unit, std::string_view& record, bool end_of_file_exit);

// As read_record, but only the first `columns` characters of the cooked record
// (fewer if it is shorter): lets a scan look at a few columns of long lines.
bool read_record_prefix(run_context& run, int unit, std::size_t columns, std::string_view& prefix,
                        bool end_of_file_exit);

// Reads records until `found` accepts the first `columns` cooked characters of
// one (fewer if the record is shorter); that record is the last one read. The
// end of the file ends the run, as a read without an end-of-file exit does. The
// loop stays inside the unit so that scanning a long file costs little more per
// line than finding its end.
void read_records_until(run_context& run, int unit, std::size_t columns,
                        bool (*found)(std::string_view prefix, void* context), void* context);

template <class Found>
void read_records_until(run_context& run, int unit, std::size_t columns, Found&& found) {
    using F = std::remove_reference_t<Found>;
    read_records_until(
        run, unit, columns,
        [](std::string_view prefix, void* context) { return (*static_cast<F*>(context))(prefix); },
        &found);
}

// Hands one finished record to the unit, followed by a line feed unless
// `line_end` is false. Carriage returns in `chars` are dropped.
void write_record(run_context& run, int unit, std::string_view chars, bool line_end);

// Marks the end of an output statement: console output is shown now.
void end_output_statement(run_context& run, int unit);

void rewind_unit(run_context& run, int unit);
void backspace_unit(run_context& run, int unit);
void close_unit(run_context& run, int unit);

// Writes all pending output, closes every file and shows the console's pending
// output; used by the ends of a run.
// Returns the first system error met (0 if none), reported through `operation`
// and `unit` for the caller's failure message.
int close_all_units(run_context& run, std::string* operation, int* unit);

// Whether a file is connected to the unit.
bool unit_is_connected(const run_context& run, int unit);

// Whether two names (leading and trailing blanks not part of them) lead to the
// same existing file, resolved as the run resolves names: through links too.
bool names_same_file(const run_context& run, std::string_view a, std::string_view b);

// The folder that the run resolves relative names against, as a path for
// messages (empty when the system cannot tell).
std::string folder_path(const run_context& run);

}  // namespace calver::textio
