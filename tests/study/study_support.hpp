#pragma once
// What the end-to-end tests of calver_study share: run statistics files built
// line by line, the study and the interactive program run on them, the
// interactive outcome of each record turned into the rows the study's CSV
// files must hold, and whole folder trees to compare.

#include <sys/types.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.hpp"

namespace calver::testing {

// ---------------------------------------------------------------------------
// Run statistics files.

// The replicate groups a record needs to be summarised.
inline constexpr int kStudyGroups = 2400;

// A value of a record's line in thousandths, spread over -0.999 to 1.998 and
// different for every record, group, model and statistic.
long study_value(int record, int group, int mod, int statistic);

// The text of one statistic field (without its padding), from the record,
// group, model and statistic of the line.
using field_writer = std::function<std::string(int record, int group, int mod, int statistic)>;

// The plain form: the value with a point and three decimals.
std::string plain_field(int record, int group, int mod, int statistic);

// Columns 127 to 171: each text right-justified in its field's columns.
std::string statistic_columns(const std::array<std::string, 6>& texts);

// A whole line: `record6` as columns 1-6 stand, MOD in 29-31, IFYR in 32-37,
// `statistics` from column 127 on. The skipped columns hold filler with blank
// runs that end on tab stops (see with_tabs); with `comma_in_filler` they also
// hold a comma, which the run file's reading must step over.
std::string study_line(const std::string& record6, int mod, int year, const std::string& statistics,
                       bool comma_in_filler = false);

// The first year of a model in the tests' data.
int study_year(int mod);

// Replicate groups first_group .. end_group-1 of `record`, one line per model
// in `mods`, every field written by `write`.
std::string study_block(int record, const std::vector<int>& mods, int first_group, int end_group,
                        const field_writer& write = plain_field);

// The inputs of a study: the list file's lines and the run files.
struct study_inputs {
    std::vector<std::string> list;
    std::vector<std::pair<std::string, std::string>> files;
};

// Writes the list as `list_name` and every run file into `folder`.
void write_study_inputs(const std::string& folder, const study_inputs& inputs,
                        const std::string& list_name = "runs.txt");

// A study of `ok_records` records (1, 2, ...) that complete, one or two
// models each, split over two run files; `with_failures` adds two records
// that fail: one with too few replicate groups, one missing from the second
// file.
study_inputs workload_study(int ok_records, bool with_failures = true);

// ---------------------------------------------------------------------------
// Running the programs.

// calver_study with `args`, run in `folder`, its standard input at its end.
transcript run_study(const std::vector<std::string>& args, const std::string& folder);

// A program started in a process group of its own, for signals to the whole job.
class spawned_program {
  public:
    spawned_program(const std::vector<std::string>& argv, const std::string& folder);
    ~spawned_program();
    spawned_program(const spawned_program&) = delete;
    spawned_program& operator=(const spawned_program&) = delete;

    pid_t pid() const { return pid_; }
    // Sends `signal` to the whole process group.
    void signal_group(int signal) const;
    // Whether the program has ended (without waiting for it).
    bool finished();
    // Waits for the end: the exit status, or 128 plus the signal that ended it.
    int wait();
    // What it wrote on standard error (after wait()).
    std::string error_text() const;

  private:
    pid_t pid_ = -1;
    std::string err_path_;
    bool waited_ = false;
    int status_ = 0;
};

// ---------------------------------------------------------------------------
// What the interactive program does for one record.

struct interactive_outcome {
    transcript shown;
    // Every file the run left in the folder besides the inputs, by name.
    std::map<std::string, std::string> outputs;

    bool ok() const { return shown.status == 0; }
    // The model count the run reached ("" when it failed before the count).
    std::string models() const;
    // The hint and the three failure lines, joined by " | ".
    std::string message() const;
};

// Runs calver_summary in `folder` on `list` and `record`, answers piped, then
// removes what it wrote, so that the folder holds its inputs again: each
// record's run starts from a folder as fresh as a copy would be, and in the
// very folder the study read, since the folder's path is part of some hints
// (a run file that cannot be opened).
interactive_outcome run_interactive(const std::string& folder, const std::string& list, int record);

// ---------------------------------------------------------------------------
// The CSV files.

// Whether RFC 4180 puts `field` in double quotes: it holds a comma, a double
// quote or a line end.
bool needs_quotes(const std::string& field);

// A line of fields that need no quotes, joined by commas, with its line end.
// A field that needs quotes is a std::logic_error: how those are written is
// pinned by literal rows where the CSV files are tested, never by a second
// writer here that could share a fault with the program's.
std::string csv_line(const std::vector<std::string>& fields);

using csv_rows = std::vector<std::vector<std::string>>;

// The rows of study_summary.csv for a summary file's text: one per model and
// statistic, the values as the summary shows them.
csv_rows summary_rows(int record, const std::string& summary);

// The header and the rows of study_status.csv and study_summary.csv.
inline const std::vector<std::string> kStatusHeader = {"record", "status", "models", "message"};
inline const std::vector<std::string> kSummaryHeader = {
    "record", "model", "first_year", "statistic", "median", "p05", "p95"};

// What the study folder must hold for a set of records, from the interactive
// outcome of each.
struct expected_study {
    std::map<int, interactive_outcome> records;
    // Records the run files hold that were not summarised: "missing" rows.
    std::set<int> missing;

    csv_rows status_rows() const;
    csv_rows summary_rows() const;
    // study_summary.csv whole; study_status.csv, whose failure messages need
    // quotes, is checked with csv_file_holds against status_rows().
    std::string summary_csv() const;
    bool all_ok() const;
};

// The header and the rows as a CSV file, every field one that needs no quotes
// (see csv_line).
std::string csv_text(const std::vector<std::string>& header, const csv_rows& rows);

// Reads RFC 4180 text with LF line ends into rows, the header first. Throws
// std::runtime_error for text RFC 4180 does not allow: a double quote inside a
// field that does not start with one, or no line end after the last row.
csv_rows parse_csv(const std::string& text);

// Whether `text` is exactly the CSV file of `header` and `rows`, fields that
// need quotes among them: it reads back as those rows, and it holds the
// double quotes of the fields that need them and no others. That leaves it
// one possible text, without writing it here.
::testing::AssertionResult csv_file_holds(const std::string& text,
                                          const std::vector<std::string>& header,
                                          const csv_rows& rows);

// ---------------------------------------------------------------------------
// Folder trees.

// The files that describe the whole study, rebuilt from the folder by every
// run: the CSV files and the netCDF file.
inline constexpr const char* kNetcdfFile = "study.nc";
// Where each record's lines stand in the run files, kept beside study.json.
inline constexpr const char* kIndexFile = "study_index.txt";
inline constexpr const char* kStudyFiles[] = {"study_status.csv", "study_summary.csv",
                                              "study_skill_by_year.csv", kNetcdfFile};

// Everything under a folder by relative path: a folder as its path with "/"
// appended and no text, a file with its bytes (study.nc: what ncdump shows of
// it but its history, the time it was written); nothing when there is no
// folder.
using folder_tree = std::map<std::string, std::string>;
folder_tree read_tree(const std::string& root);

// Removes the files that describe the whole study from a tree.
void erase_study_files(folder_tree& tree);

// Whole-tree comparison that names every entry missing, extra or different.
::testing::AssertionResult same_tree(const folder_tree& got, const folder_tree& want);

// The names of the entries of `tree` (at any depth) whose last component
// starts with ".tmp.".
std::vector<std::string> temporary_entries(const folder_tree& tree);

// The name of the study folder's record folder for `record`, and the files a
// completed record holds there with --tables.
std::string record_folder(int record);
std::vector<std::string> record_files_with_tables();

// The records that have a record folder in `tree`.
std::set<int> record_folders(const folder_tree& tree);

// Whether every record folder of `got` holds exactly what the same folder of
// `want` holds: a record folder is there complete or not at all.
::testing::AssertionResult record_folders_as_in(const folder_tree& got, const folder_tree& want);

// Whether the CSV files of `got` describe what it holds as the complete study
// `want` describes it: the rows of the records that have a folder, failure
// rows exactly as `want` has them, and "missing" rows for the others.
::testing::AssertionResult csv_files_describe(const folder_tree& got, const folder_tree& want);

// The path of `program` on PATH, or "" when there is none.
std::string find_on_path(const std::string& program);

}  // namespace calver::testing
