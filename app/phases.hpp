#pragma once
// The phases of a summary run, in the order the driver runs them. Each takes
// its predecessor's result and the files it left, and hands on its own. A
// failure is raised as textio::run_failure and returns to the caller of run().

#include <cstdint>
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
// given its text: columns 1 to 6 that are not a record number, a field of
// the record the line belongs to, or a row of the record cut short.
std::string block_line_hint(std::int32_t irec, std::string_view name, std::int64_t line,
                            std::string_view text);

// The per-statistic tables take a row's model from its place in its group of
// nmods rows, not from its MOD field. That is right exactly while every row
// carries the MOD of the row at the same place of the first group (rows 1 to
// nmods); a line missing from a block, a file that ends inside a group, or
// files listing their models in different orders put every later group out
// of step. Fed the MOD of every row of the extraction table in table order,
// the check raises the run's failure at the first row out of step, with a
// hint that traces the row to its run file and line. Both the interactive run
// and the study use it, so that the two fail alike. `nmods` is from 1 to 100,
// as an extraction leaves it for a run that goes on.
class group_step_check {
  public:
    group_step_check(const run_request& request, std::int32_t record, const block_rows& blocks,
                     int nmods)
        : request_(request), blocks_(blocks), record_(record), nmods_(nmods) {}

    void take(std::int32_t mod) {
        if (row_ < nmods_) {
            first_[place_] = mod;
        } else if (mod != first_[place_]) {
            out_of_step(mod);
        }
        ++row_;
        if (++place_ == nmods_) place_ = 0;
    }

  private:
    [[noreturn]] void out_of_step(std::int32_t mod) const;

    const run_request& request_;
    const block_rows& blocks_;
    std::int32_t record_;
    int nmods_;
    std::int64_t row_ = 0;  // the next row, from 0
    int place_ = 0;         // its place in its group, from 0
    std::int32_t first_[kMaxModels] = {};
};

// Reads the MODs of the extraction table back (reopened on unit 8) through
// the check above, then rewinds the table. Runs before any per-statistic
// table is opened, so that a failure leaves those of a previous run as they
// were.
void check_groups_in_step(textio::run_context& run, const run_request& request,
                          const extraction_result& extraction);

// Writes the six per-statistic tables from the extraction table (named in
// the request).
void write_statistic_tables(textio::run_context& run, const run_request& request,
                            const extraction_result& extraction, model_years& years);

// Reads the per-statistic tables back, reduces each model's replicates to the
// median and the 5th and 95th percentiles, echoes them and writes the summary
// of record `irec`.
void write_percentile_summary(textio::run_context& run, std::int32_t irec, const model_years& years,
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
