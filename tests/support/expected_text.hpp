#pragma once
// Expected texts of the end-to-end tests: fields, console lines, failure lines
// and file names, written from values the tests hold, never taken from the
// program's own output. Every end-to-end test builds its expectations from
// these, so that a layout the program shows is described in one place.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace calver::testing {

// ---------------------------------------------------------------------------
// Fields, written from exact values so that no rounding is involved.

// `text` right-justified in `width` columns; longer text is kept whole.
std::string right(const std::string& text, std::size_t width);

// `text` left-justified in `width` columns; longer text is kept whole.
std::string left(std::string text, std::size_t width);

// An integer field of `width` columns: right-justified, or all asterisks when
// the digits do not fit.
std::string integer_field(long value, std::size_t width);

// A value held exactly in thousandths, as "-12.345", without padding.
std::string decimal(long milli);

// The f8.3 field of a value held in thousandths: right-justified in 8
// columns, or 8 asterisks when it does not fit.
std::string f83(long milli);

// A file name as the program holds and echoes it: 80 columns, a longer name
// cut, a shorter one padded with blanks.
inline constexpr std::size_t kNameColumns = 80;
std::string name_field(const std::string& name);

// ---------------------------------------------------------------------------
// Files and the data the end-to-end tests run on.

// The record the tests' run files are searched for.
inline constexpr int kTestRecord = 7;

// The list file the tests answer with, and the extraction table named after it.
inline const std::string kListFile = "runs.txt";
inline const std::string kExtractionTable = "runs_out.txt";

// The six statistics of a run-file line, in column order, and the table each
// is written to.
inline constexpr int kStatistics = 6;
inline const std::array<std::string, kStatistics> kStatisticNames = {"CRSQ", "CVRE", "VRSQ",
                                                                     "VRRQ", "VRE",  "VCE"};
inline const std::array<std::string, kStatistics> kStatisticTables = {
    "TOLK_CalVer_Stats_CRSQ.txt", "TOLK_CalVer_Stats_CVRE.txt", "TOLK_CalVer_Stats_VRSQ.txt",
    "TOLK_CalVer_Stats_VRRQ.txt", "TOLK_CalVer_Stats_VRE.txt",  "TOLK_CalVer_Stats_VCE.txt"};
inline const std::string kSummaryFile = "Vorlik_CalVer_Stats_Summary.txt";

// Widths of the six statistic fields of a run-file line, columns 127 to 171.
inline constexpr std::array<std::size_t, kStatistics> kRunFileWidths = {7, 8, 7, 7, 8, 8};

// The typed answers of a whole run: the list file, the test record, and
// RETURN at the closing pause.
inline const std::string kAnswers = kListFile + "\n" + std::to_string(kTestRecord) + "\n\n";

// ---------------------------------------------------------------------------
// The extraction table.

// Its heading line: GPT, MOD, IFYR and the statistic names over their columns.
inline const std::string kExtractionTableHeader = [] {
    std::string text = right("GPT", 6) + right("MOD", 6) + right("IFYR", 7);
    for (const auto& name : kStatisticNames)
        text += right(name, 8);
    return text + "\n";
}();

// One row with its line end; `statistics` is the six f8.3 fields as written.
std::string extraction_row(long gpt, long mod, long year, const std::string& statistics);

// ---------------------------------------------------------------------------
// The console.

// A question: a blank line, the text after a blank, padded to 44 columns, then
// the arrow the answer is typed after.
std::string prompt(const std::string& text);
inline const std::string kListPrompt = prompt("Vorlik calver stats list file");
inline const std::string kRecordPrompt = prompt("Enter the record to process");

// The line that echoes the `n`-th name read from the list file.
std::string echo_line(long n, const std::string& name);

// The line after the echoes that tells how many names were read.
std::string count_line(long n);

// The console from the list-file prompt through the record prompt, when the
// first answer names a list file that holds `names`.
std::string opening_dialogue(const std::vector<std::string>& names);

// The line shown as each run file is opened.
std::string opened_line(const std::string& name);

// The line that tells how many models the extraction found for `record`.
std::string model_count_line(long record, long nmods);

// The line the closing pause shows before it waits for RETURN.
inline const std::string kPauseLine = "  \n";

// Shown after a failure, before the program waits for RETURN.
inline const std::string kPressReturn = "Press RETURN to quit the program.";

// ---------------------------------------------------------------------------
// Failures: the three "? " lines on the error stream. `operation` is the
// statement that failed, as "READ(UNIT=9".

// A failure the program detects itself.
std::string own_failure(const std::string& message, const std::string& operation);

// A failure the operating system reports; `message` is its text, followed by
// ": name" for opens.
std::string system_failure(const std::string& message, const std::string& operation);

// Messages of the program's own failures.
inline const std::string kPastEndOfFile = "Attempt to read past end of file";
inline const std::string kIllegalCharacter = "Illegal character in numeric input";
inline constexpr int kMostModels = 100;
std::string no_model_rows(long record);
std::string model_above_limit(long mod, long record);

// ---------------------------------------------------------------------------
// Hints: the one line before the three "? " lines that names the cause of a
// failure in the user's terms. Each builder returns the whole line with its
// line end; lines of files and of the list count from 1.

// The program's name, `text` and a line end.
std::string hint_line(const std::string& text);

// The complete replicate groups a summary needs.
inline constexpr int kReplicatesNeeded = 2400;

// The run file was read to its end without meeting the record.
// The note on standard error for a typed list-file name that did not open.
std::string list_file_not_opened_line(const std::string& typed,
                                      const std::string& reason = "No such file or directory");
std::string no_list_file_name_line();

std::string record_not_found_hint(long record, const std::string& run_file);

// The extraction held `groups` complete groups, fewer than a summary needs.
std::string too_few_groups_hint(long record, long groups);

// The run file named on line `list_line` of the list did not open. `folder` is
// the current folder as the program finds it (see folder_as_shown), where a
// relative name is looked up; empty for an absolute name, which shows none.
// `missing`: the file was not there (rather than unreadable, say), which adds
// the reminder of where relative names are looked up.
std::string run_file_not_opened_hint(const std::string& run_file, long list_line,
                                     const std::string& folder, bool missing = true);

// The current folder a program run in `path` finds: every link resolved.
std::string folder_as_shown(const std::string& path);

// Line `list_line` of the list file is blank.
std::string blank_list_line_hint(long list_line, const std::string& list_file = kListFile);

// Line `list_line` of the list file is longer than a name holds; `kept` is
// the name the program tried: its first 80 characters without the blanks
// after them.
std::string run_file_name_cut_hint(long list_line, const std::string& kept,
                                   const std::string& list_file = kListFile);

// The run file has no line at all, not even the header.
std::string empty_run_file_hint(const std::string& run_file);

// Columns 1 to 6 of line `line`, `columns`, are not a record number.
std::string no_record_number_hint(const std::string& run_file, long line,
                                  const std::string& columns);

// A field of line `line` of the record's block does not read as a number.
std::string bad_block_field_hint(long record, const std::string& run_file, long line);

// Line `line`, a row of the record's block, ends at column `end` (0: it is
// empty) inside or before its field `field`, which stands in columns `first`
// to `last`.
std::string row_cut_short_hint(long record, const std::string& run_file, long line, long end,
                               const std::string& field, long first, long last);

// Line `line` of the record's block holds model number `mod`, above the limit.
std::string model_above_limit_hint(long record, const std::string& run_file, long line, long mod);

// No line of the record carried a model number of 1 or more.
std::string no_model_lines_hint(long record);

// The list file named no run files at all.
std::string empty_list_hint(const std::string& list_file = kListFile);

// Statistic `statistic` (from 0) of line `line` is too wide for an f8.3 field
// of the extraction table; `value` is the value with three decimals.
std::string value_too_wide_hint(long record, const std::string& run_file, long line, int statistic,
                                const std::string& value);

// A value read from a run file as the program holds it, in single precision,
// written as the shortest text that reads back as that value: what a
// too-wide hint shows, such as -1234.567 or 9.9e+30.
std::string single_precision_decimal(double value);

// What a user should be told when a run file is listed a second time after the
// first listing read it to its end: the second listing finds nothing left to
// read, though the file is not empty.
std::string listed_again_hint(long list_line, const std::string& run_file, long first_line,
                              const std::string& list_file = kListFile);

// ---------------------------------------------------------------------------
// The console line shown when a typed list-file name is longer than a name
// holds and does not open; `kept` is its first 80 characters without the
// blanks after them.
std::string list_name_cut_line(const std::string& kept);

}  // namespace calver::testing
