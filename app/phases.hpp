#pragma once
// The phases of a summary run, in the order the driver runs them. Each takes
// its predecessor's result and the files it left, and hands on its own. A
// failure is raised as textio::run_failure and returns to the caller of run().

#include <string>
#include <string_view>

#include "app/run_state.hpp"
#include "textio/run_context.hpp"

namespace calver::app {

// Asks for the list file and the record number; leaves the run files listed,
// the record number set and the extraction table created on unit 8.
void run_dialogue(textio::run_context& run, run_request& request);

// Reads the next line of the list file, open on unit 10, into the next entry
// of the run files (cut to 80 characters, `runfile_cut` telling); false at the
// end of the list. A 33rd line fails the run.
bool read_list_entry(textio::run_context& run, run_request& request);

// Copies the record's block from every run file into the extraction table and
// returns the model count.
extraction_result extract_records(textio::run_context& run, const run_request& request);

// The name of run file `file` (from 0) as the list gives it, without the
// blanks around it.
std::string_view run_file_name(const run_request& request, int file);

// The list file's name as given, without the blanks around it.
std::string_view list_file_name(const run_request& request);

// The hint line for run file `file` when it cannot be opened (`error_number`
// from the system, 0 for a name it never saw): a blank list line, a name cut
// at 80 characters, or the folder it was looked for in.
std::string open_failure_hint(const textio::run_context& run, const run_request& request, int file,
                              int error_number);

// Whether list line `file` names the file of the line before it exactly, so
// that an open finds that connection still in place.
bool listed_again(const run_request& request, int file);

// The hint for a line of a block (or the line after it) that does not read,
// given its text: columns 1 to 6 that are not a record number, or a field of
// the record the line belongs to.
std::string block_line_hint(std::int32_t irec, std::string_view name, std::int64_t line,
                            std::string_view text);

// Writes the six per-statistic tables from the extraction table.
void write_statistic_tables(textio::run_context& run, const name_buffer& table_name,
                            const extraction_result& extraction, model_years& years);

// Reads the per-statistic tables back, reduces each model's replicates to the
// median and the 5th and 95th percentiles, echoes them and writes the summary.
void write_percentile_summary(textio::run_context& run, const model_years& years,
                              summary_workspace& workspace);

// The whole run, from the first prompt to the stop. Returns after the stop;
// a failure is raised as textio::run_failure.
void run(textio::run_context& run, run_storage& storage);

// Derives the extraction-table name from the list-file name: "_out.txt" written
// over the last "." of the final path component (cut at 80 characters), or
// appended when that component has no ".". Returns false when the result is not
// a name distinct from the list file's.
bool derive_table_name(const name_buffer& list_name, name_buffer& table_name);

}  // namespace calver::app
