/*
 * Builds the sentences that tell a user why a run failed. The code that meets a failure picks the
 * builder and passes in the record, file name and line it knows; the builder joins them into one
 * sentence and sends it through hint(), which adds the program prefix. Nothing here opens a file,
 * raises a run failure or keeps state, so each text depends on its arguments alone. List and
 * run-file lines are counted from 1 by the callers.
 */
#include "app/hints.hpp"

#include <charconv>

namespace calver::app {
namespace {

// Adds the prefix exactly once and no line end, so builders pass bare text and must not nest one
// finished hint in another.
std::string hint(std::string_view text) {
    std::string line(kHintPrefix);
    line.append(text);
    return line;
}

// Takes 64 bits so that record numbers, int counts and file lines share one helper; std::size_t
// columns are cast at the call.
std::string str(std::int64_t n) {
    return std::to_string(n);
}

}  // namespace

std::string hint_record_not_found(std::int32_t record, std::string_view run_file) {
    return hint("record " + str(record) + " was not found in " + std::string(run_file) +
                " (searched to its end)");
}

std::string hint_no_header(std::string_view run_file) {
    return hint(std::string(run_file) + " is empty: it has not even a header line");
}

std::string hint_no_record_number(std::string_view run_file, std::int64_t line,
                                  std::string_view columns) {
    // The columns are quoted so that blanks in them can be seen. A line shorter than six
    // characters shows just what it has.
    return hint(std::string(run_file) + " line " + str(line) + ": columns 1-6 (\"" +
                std::string(columns) + "\") do not hold a record number");
}

// block_line_hint() passes the record number found on the line itself, which may be that of the
// record after the requested one.
std::string hint_bad_block_field(std::int32_t record, std::string_view run_file,
                                 std::int64_t line) {
    return hint(std::string(run_file) + " line " + str(line) + ": a field of record " +
                str(record) + " (MOD, IFYR or one of the six statistics) is not a number");
}

std::string hint_row_cut_short(std::int32_t record, std::string_view run_file, std::int64_t line,
                               std::size_t line_end, std::string_view field,
                               std::size_t first_column, std::size_t last_column) {
    // An empty line reads as record 0, so only a row of record 0 can be one.
    const std::string where = line_end == 0
                                  ? "is empty, without"
                                  : "ends at column " + str(static_cast<std::int64_t>(line_end)) +
                                        (first_column > line_end ? ", before" : ", inside");
    // For a field in columns 17-24, a line ending at column 20 gives "ends at column 20, inside
    // its", and one ending at column 16 gives "ends at column 16, before its". A line that ends on
    // the field's first column counts as inside.
    return hint(std::string(run_file) + " line " + str(line) + ": the row of record " +
                str(record) + " " + where + " its " + std::string(field) + " field (columns " +
                str(static_cast<std::int64_t>(first_column)) + "-" +
                str(static_cast<std::int64_t>(last_column)) +
                "); the line is cut short, as when the file was not written to its end");
}

std::string hint_model_above_limit(std::int32_t record, std::string_view run_file,
                                   std::int64_t line, std::int32_t model) {
    // The limit is plain text here, while fail_model_above_limit() builds its message from
    // kMaxModels, so the two must be changed together.
    return hint(std::string(run_file) + " line " + str(line) + ": record " + str(record) +
                " has model number " + str(model) + "; at most 100 models are allowed");
}

std::string hint_no_models(std::int32_t record) {
    return hint("record " + str(record) +
                " has no line with a model number of 1 or more in the listed files");
}

std::string hint_too_few_groups(std::int32_t record, int groups, int needed) {
    return hint("record " + str(record) + " has " + str(groups) +
                " complete replicate groups in the listed files; " + str(needed) + " are needed");
}

namespace {

// What every out-of-step hint starts with: the row and the two models.
std::string out_of_step(std::int32_t record, std::string_view run_file, std::int64_t line,
                        std::int32_t found, std::int32_t expected) {
    // Returned without the prefix and ending in "; ", because each caller appends its own cause
    // and passes the whole through hint().
    return "record " + str(record) + ", " + std::string(run_file) + " line " + str(line) +
           ": model " + str(found) + " where the first group has model " + str(expected) +
           " at that place; ";
}

}  // namespace

std::string hint_groups_out_of_step(std::int32_t record, std::string_view run_file,
                                    std::int64_t line, std::int32_t found, std::int32_t expected) {
    return hint(out_of_step(record, run_file, line, found, expected) +
                "every replicate group must list the models in the order of the first group: "
                "a line may be missing or extra, a file may end inside a group before the next "
                "file, or the files may list their models in different orders");
}

std::string hint_file_ends_inside_group(std::int32_t record, std::string_view run_file,
                                        std::int64_t line, std::int32_t found,
                                        std::int32_t expected, std::string_view previous_file,
                                        int rows_over, int nmods) {
    // With groups of 10 rows and 25 rows before this file, rows_over is 5 and the text reads "ends
    // 5 rows into a replicate group of 10 rows".
    return hint(out_of_step(record, run_file, line, found, expected) + std::string(previous_file) +
                " ends " + str(rows_over) + (rows_over == 1 ? " row" : " rows") +
                " into a replicate group of " + str(nmods) + " rows, so " + std::string(run_file) +
                " starts out of step");
}

std::string hint_file_order_differs(std::int32_t record, std::string_view run_file,
                                    std::int64_t line, std::int32_t found, std::int32_t expected) {
    return hint(out_of_step(record, run_file, line, found, expected) + std::string(run_file) +
                " starts a new replicate group but lists its models in a different order from "
                "the files before it, or a line of that group is missing or extra");
}

std::string hint_run_file_not_opened(std::string_view run_file, int list_line,
                                     std::string_view folder, bool missing) {
    std::string text = "run file " + std::string(run_file) + " (line " + str(list_line) +
                       " of the list) could not be opened";
    // An absolute name comes with an empty folder and needs no word on where it was looked up, so
    // `missing` has no effect for it.
    if (!folder.empty()) {
        text += " in " + std::string(folder);
        // open_failure_hint() sets `missing` for ENOENT only. After another error, such as denied
        // permission, advice on relative names would mislead.
        if (missing) {
            text += "; relative names are relative to the current folder, not the list file's";
        }
    }
    return hint(text);
}

// Covers a file named on two successive lines whose first block ran to the end of the file. For
// the entry at position 3, counted from 0, open_run_file() passes list_line 4 and first_line 3.
std::string hint_listed_again(int list_line, std::string_view list_file, std::string_view run_file,
                              int first_line) {
    return hint("line " + str(list_line) + " of the list file " + std::string(list_file) +
                " names " + std::string(run_file) + " again after line " + str(first_line) +
                " read it to its end; list each run file once");
}

std::string hint_empty_list(std::string_view list_file) {
    return hint("the list file " + std::string(list_file) + " names no run files");
}

// read_list_entry() stores a blank line as an entry like any other, so it comes to light only when
// the run file is to be opened.
std::string hint_blank_list_line(int list_line, std::string_view list_file) {
    return hint("line " + str(list_line) + " of the list file " + std::string(list_file) +
                " is blank; every line of the list must name a run file");
}

// open_failure_hint() tests for a cut name before anything else, since the cut itself may be why
// the open failed. `kept` is what remained of the name, and the 80 in the text has to agree with
// kNameLength.
std::string hint_run_file_name_cut(int list_line, std::string_view list_file,
                                   std::string_view kept) {
    return hint("line " + str(list_line) + " of the list file " + std::string(list_file) +
                " is longer than 80 characters; the run file name was cut to \"" +
                std::string(kept) + "\"");
}

std::string hint_value_too_wide(std::int32_t record, std::string_view run_file, std::int64_t line,
                                std::string_view statistic, float value) {
    // The shortest text that reads back as the value: what the file said, as
    // far as a single-precision value holds it.
    char text[64];
    // The value must stay a float here: widened to double, 0.1f would come out as
    // 0.10000000149011612 instead of 0.1. The shortest form of a float fits well within 64
    // characters, so the result needs no error check. to_chars writes no terminating null, which
    // is why the string below is built up to written.ptr.
    auto written = std::to_chars(text, text + sizeof text, value);
    return hint("record " + str(record) + ", " + std::string(run_file) + " line " + str(line) +
                ": " + std::string(statistic) + " " + std::string(text, written.ptr) +
                " does not fit the 8 columns of the extraction table, which shows it as ********");
}

}  // namespace calver::app
