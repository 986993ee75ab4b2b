#pragma once
// The phases of a summary run, in the order the driver runs them. Each works on
// the run state and the files its predecessor left.

#include "app/run_state.hpp"

namespace calver::app {

// Asks for the list file and the record number; leaves the run files listed,
// the record number set and the extraction table created on unit 8.
void run_dialogue(run_state& s);

// Copies the record's block from every run file into the extraction table and
// sets the model count.
void extract_records(run_state& s);

// Writes the six per-statistic tables from the extraction table.
void write_statistic_tables(run_state& s);

// Reads the per-statistic tables back, reduces each model's replicates to the
// median and the 5th and 95th percentiles, echoes them and writes the summary.
void write_percentile_summary(run_state& s);

// The whole run, from the first prompt to the stop.
[[noreturn]] void run(run_state& s);

// Derives the extraction-table name from the list-file name: "_out.txt" written
// over the last "." of the final path component (cut at 80 characters), or
// appended when that component has no ".". Returns false when the result is not
// a name distinct from the list file's.
bool derive_table_name(const name_buffer& list_name, name_buffer& table_name);

}  // namespace calver::app
