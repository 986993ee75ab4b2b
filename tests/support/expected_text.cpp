/*
 * Builds the texts that tests compare program output with, out of values the caller passes in. The
 * padding and number helpers at the top fix column widths, and the table rows, console lines and
 * hints further down are put together from them. Failures come in two shapes: three "? " lines
 * that share one builder, and one-line hints that go through hint_line. The functions keep no
 * state between calls, and apart from folder_as_shown, which asks the file system, their results
 * follow from their arguments and the header's constants.
 */
#include "support/expected_text.hpp"

#include <charconv>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace calver::testing {

std::string right(const std::string& text, std::size_t width) {
    // The size is tested before the subtraction because both are unsigned: a text longer than
    // width would wrap round to an enormous count of blanks.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string left(std::string text, std::size_t width) {
    // Without the max, resize would cut a text longer than width instead of keeping it whole.
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

std::string integer_field(long value, std::size_t width) {
    std::string digits = std::to_string(value);
    // A minus sign takes a column too: in 6 columns -12345 just fits, while -123456 becomes six
    // asterisks.
    return digits.size() > width ? std::string(width, '*') : right(digits, width);
}

std::string decimal(long milli) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%03ld", std::labs(milli) % 1000);
    // The sign is written apart from the digits because whole-number division loses it below one:
    // -345 gives 0 for the thousands, yet must read "-0.345". The %03ld above keeps leading zeros,
    // so 5 reads "0.005".
    return (milli < 0 ? "-" : "") + std::to_string(std::labs(milli) / 1000) + "." + fraction;
}

std::string f83(long milli) {
    std::string text = decimal(milli);
    // The sign and the point count towards the 8 columns, so the limits are uneven: 9999999 fits
    // as "9999.999" and -999999 as "-999.999", but -1000000 needs 9 characters and turns into
    // asterisks.
    return text.size() > 8 ? std::string(8, '*') : right(text, 8);
}

std::string name_field(const std::string& name) {
    // The cut has to be made here, since left never shortens; together they always give exactly
    // kNameColumns characters.
    return left(name.substr(0, kNameColumns), kNameColumns);
}

std::string extraction_row(long gpt, long mod, long year, const std::string& statistics) {
    // The widths 6, 6 and 7 match those in kExtractionTableHeader and must change with them. The
    // statistics are inserted unchanged, so the caller pads them.
    return integer_field(gpt, 6) + integer_field(mod, 6) + integer_field(year, 7) + statistics +
           "\n";
}

std::string prompt(const std::string& text) {
    // The leading blank is part of the 44 columns, so a 29-character question gets 14 blanks
    // before the arrow. The header's prompt constants call this while they are being initialised,
    // so it should not come to depend on other global objects.
    return "\n" + left(" " + text, 44) + "==> ";
}

std::string echo_line(long n, const std::string& name) {
    return integer_field(n, 3) + "  " + name_field(name) + "\n";
}

std::string count_line(long n) {
    return "\n Vorlik calver stats files to be read in: " + integer_field(n, 5) + "\n";
}

std::string opening_dialogue(const std::vector<std::string>& names) {
    std::string out = kListPrompt;
    // Indexes start at 0 but echoed lines count from 1. With no names the loop adds nothing, and
    // the count line shows 0.
    for (std::size_t i = 0; i < names.size(); ++i)
        out += echo_line(static_cast<long>(i) + 1, names[i]);
    return out + count_line(static_cast<long>(names.size())) + kRecordPrompt;
}

std::string opened_line(const std::string& name) {
    return " Vorlik calver stats file opened: " + name_field(name) + "\n";
}

std::string model_count_line(long record, long nmods) {
    // Both numbers have 3 columns, so a record of 1000 or more shows as "***".
    return "\n For record " + integer_field(record, 3) + ":  nmods = " + integer_field(nmods, 3) +
           "\n";
}

namespace {

std::string failure_lines(const std::string& header, const std::string& message,
                          const std::string& operation) {
    // The operation is passed without its ending: "READ(UNIT=9" comes out as "? READ(UNIT=9,...".
    return "? " + header + "\n? " + message + "\n? " + operation + ",...\n";
}

}  // namespace

std::string own_failure(const std::string& message, const std::string& operation) {
    return failure_lines("calver_summary run-time error", message, operation);
}

std::string system_failure(const std::string& message, const std::string& operation) {
    return failure_lines("System Error:", message, operation);
}

std::string no_model_rows(long record) {
    return "No model rows were found for record " + std::to_string(record);
}

std::string model_above_limit(long mod, long record) {
    return "Model number " + std::to_string(mod) + " of record " + std::to_string(record) +
           " is above the limit of " + std::to_string(kMostModels) + " models";
}

std::string hint_line(const std::string& text) {
    return "calver_summary: " + text + "\n";
}

std::string record_not_found_hint(long record, const std::string& run_file) {
    return hint_line("record " + std::to_string(record) + " was not found in " + run_file +
                     " (searched to its end)");
}

std::string too_few_groups_hint(long record, long groups) {
    return hint_line("record " + std::to_string(record) + " has " + std::to_string(groups) +
                     " complete replicate groups in the listed files; " +
                     std::to_string(kReplicatesNeeded) + " are needed");
}

std::string run_file_not_opened_hint(const std::string& run_file, long list_line,
                                     const std::string& folder, bool missing) {
    std::string text = "run file " + run_file + " (line " + std::to_string(list_line) +
                       " of the list) could not be opened";
    if (!folder.empty()) {
        text += " in " + folder;
        // The reminder depends on the folder as well: with an empty folder, missing has no effect.
        if (missing)
            text += "; relative names are relative to the current folder, not the list file's";
    }
    return hint_line(text);
}

std::string folder_as_shown(const std::string& path) {
    // The path must exist when this is called, because canonical throws for one that does not.
    return std::filesystem::canonical(path).string();
}

std::string blank_list_line_hint(long list_line, const std::string& list_file) {
    return hint_line("line " + std::to_string(list_line) + " of the list file " + list_file +
                     " is blank; every line of the list must name a run file");
}

std::string run_file_name_cut_hint(long list_line, const std::string& kept,
                                   const std::string& list_file) {
    return hint_line("line " + std::to_string(list_line) + " of the list file " + list_file +
                     " is longer than 80 characters; the run file name was cut to \"" + kept +
                     "\"");
}

std::string empty_run_file_hint(const std::string& run_file) {
    return hint_line(run_file + " is empty: it has not even a header line");
}

std::string no_record_number_hint(const std::string& run_file, long line,
                                  const std::string& columns) {
    return hint_line(run_file + " line " + std::to_string(line) + ": columns 1-6 (\"" + columns +
                     "\") do not hold a record number");
}

std::string bad_block_field_hint(long record, const std::string& run_file, long line) {
    return hint_line(run_file + " line " + std::to_string(line) + ": a field of record " +
                     std::to_string(record) +
                     " (MOD, IFYR or one of the six statistics) is not a number");
}

std::string row_cut_short_hint(long record, const std::string& run_file, long line, long end,
                               const std::string& field, long first, long last) {
    // Picks the wording by where the line stops. For a field in columns 127-133, end 0 gives "is
    // empty, without", end 126 gives "before", and end 127 gives "inside", as the field's first
    // column is there.
    const std::string where = end == 0 ? "is empty, without"
                                       : "ends at column " + std::to_string(end) +
                                             (first > end ? ", before" : ", inside");
    return hint_line(run_file + " line " + std::to_string(line) + ": the row of record " +
                     std::to_string(record) + " " + where + " its " + field + " field (columns " +
                     std::to_string(first) + "-" + std::to_string(last) +
                     "); the line is cut short, as when the file was not written to its end");
}

std::string model_above_limit_hint(long record, const std::string& run_file, long line, long mod) {
    return hint_line(run_file + " line " + std::to_string(line) + ": record " +
                     std::to_string(record) + " has model number " + std::to_string(mod) +
                     "; at most " + std::to_string(kMostModels) + " models are allowed");
}

std::string no_model_lines_hint(long record) {
    return hint_line("record " + std::to_string(record) +
                     " has no line with a model number of 1 or more in the listed files");
}

std::string list_file_not_opened_line(const std::string& typed, const std::string& reason) {
    return hint_line("the list file " + typed + " could not be opened: " + reason);
}

std::string no_list_file_name_line() {
    return hint_line("no list file name was given");
}

std::string empty_list_hint(const std::string& list_file) {
    return hint_line("the list file " + list_file + " names no run files");
}

std::string value_too_wide_hint(long record, const std::string& run_file, long line, int statistic,
                                const std::string& value) {
    return hint_line("record " + std::to_string(record) + ", " + run_file + " line " +
                     std::to_string(line) + ": " +
                     kStatisticNames[static_cast<std::size_t>(statistic)] + " " + value +
                     " does not fit the 8 columns of the extraction table, which shows it as " +
                     std::string(8, '*'));
}

std::string single_precision_decimal(double value) {
    char text[64];
    // Narrowing to float comes first, as the shortest text for a double could carry more digits.
    // to_chars writes no terminating null, so the string is built from the end pointer it returns.
    auto written = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    return std::string(text, written.ptr);
}

std::string listed_again_hint(long list_line, const std::string& run_file, long first_line,
                              const std::string& list_file) {
    return hint_line("line " + std::to_string(list_line) + " of the list file " + list_file +
                     " names " + run_file + " again after line " + std::to_string(first_line) +
                     " read it to its end; list each run file once");
}

std::string list_name_cut_line(const std::string& kept) {
    // Unlike the hints, this line starts with a blank and does not carry the program's name, so it
    // does not go through hint_line.
    return " The list-file name is longer than 80 characters and was cut to: " + kept + "\n";
}

}  // namespace calver::testing
