#include <algorithm>
#include <cerrno>
#include <string>

#include "app/hints.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "app/table_rows.hpp"
#include "textio/fields.hpp"
#include "textio/fixed_columns.hpp"
#include "textio/real_field.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"

namespace calver::app {
namespace {

using textio::console;
using textio::layout;

const layout kTableHeader("('" + std::string(kExtractionHeader) + "')");
const layout kRunFileLine("(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)");
const layout kOpened("(1x,'Vorlik calver stats file opened: ',a)");
const layout kModelCount("(/1x,'For record ',i3,':  nmods = ',i3)");
const layout kWholeLine("(a)");

constexpr int kRecordColumns = 6;

// The fields of one run-file line.
struct extraction_row {
    std::int32_t gpt = 0, mod = 0, ifyr = 0;
    float stats[kStatistics] = {};
};

bool is_end_of_file(const textio::run_failure& failure) {
    return failure.message() == "Attempt to read past end of file";
}

// Where the phase stands in the current run file, for the hint of a failure.
struct file_position {
    int file = 0;            // position in the list, from 0
    std::int64_t line = 0;   // the line last read, from 1
    std::string columns;     // columns 1 to 6 of that line, during the scan
    std::int32_t model = 0;  // the model number of a block line above the limit
};

// Reads lines until one carries the record number in columns 1 to 6. Only those
// six columns are looked at: the scan runs over whole multi-gigabyte files.
void scan_to_record(textio::run_context& run, std::int32_t irec, file_position& at) {
    std::int64_t line = at.line;
    try {
        textio::read_records_until(
            run, kWorkUnit, kRecordColumns, [irec, &line, &at](std::string_view columns) {
                ++line;
                // Columns 1 to 6 read with "(i6)", as from the line buffer.
                std::int32_t gpt = 0;
                if (!textio::parse_integer_columns(columns, kRecordColumns, gpt)) {
                    at.columns.assign(columns);
                    textio::io_failure("Illegal character in numeric input", "READ",
                                       textio::internal_unit);
                }
                return gpt == irec;
            });
    } catch (...) {
        at.line = line;
        throw;
    }
    at.line = line;
}

// Whether the 8 columns of an f8.3 field show `value` as asterisks. Values well
// inside the field's range are told at once; the rest are formatted to see.
bool too_wide_for_table(float value) {
    if (value > -999.0f && value < 9999.0f) return false;
    char field[8];
    textio::format_real(value, 8, 3, field);
    return field[0] == '*';
}

// Reads the next line of the run file into `row`; false at its end. The
// fields stand in fixed columns unless a comma moves them, and only then does
// the statement itself read the line.
bool read_block_line(textio::run_context& run, extraction_row& row) {
    std::string_view record;
    if (!textio::read_record(run, kWorkUnit, record, true)) return false;
    float* v = row.stats;
    if (!textio::comma_free(record, kRunFileColumns)) {
        textio::read_layout_record(record, kWorkUnit, kRunFileLine, row.gpt, row.mod, row.ifyr,
                                   v[0], v[1], v[2], v[3], v[4], v[5]);
        return true;
    }
    bool read = textio::parse_integer_field(textio::column_field(record, 0, 6), row.gpt) &&
                textio::parse_integer_field(textio::column_field(record, 28, 3), row.mod) &&
                textio::parse_integer_field(textio::column_field(record, 31, 6), row.ifyr);
    for (int s = 0; read && s < kStatistics; ++s) {
        read = textio::parse_real_field(
            textio::column_field(record, kRunFileStatisticColumn[s], kRunFileStatisticWidth[s]), 3,
            v[s]);
    }
    if (!read) textio::io_failure("Illegal character in numeric input", "READ", kWorkUnit);
    return true;
}

// Returns true when the block ran to the end of the file, which then stays
// connected to the unit.
bool copy_block(textio::run_context& run, std::int32_t irec, file_position& at,
                extraction_result& result) {
    extraction_row row;
    std::string text;  // one row of the extraction table
    // The record's first line is read again after the step back.
    result.blocks.start(at.file, at.line);
    --at.line;
    for (;;) {
        ++at.line;
        if (!read_block_line(run, row)) break;
        if (row.gpt != irec) {
            textio::close_unit(run, kWorkUnit);
            return false;
        }
        if (row.mod > kMaxModels) {
            at.model = row.mod;
            textio::io_failure("Model number " + std::to_string(row.mod) + " of record " +
                                   std::to_string(irec) + " is above the limit of 100 models",
                               "READ", kWorkUnit);
        }
        const float* v = row.stats;
        if (!result.first_too_wide.found) {
            for (int s = 0; s < kStatistics; ++s) {
                if (too_wide_for_table(v[s])) {
                    result.first_too_wide = {true, at.file, at.line, s, v[s]};
                    break;
                }
            }
        }
        format_extraction_row(row.gpt, row.mod, row.ifyr, v, text);
        textio::write_record(run, kTableUnit, text, true);
        result.blocks.add_row();
        if (row.mod > result.nmods) result.nmods = row.mod;
    }
    // The block ran to the end of the file: the unit stays connected until the
    // next open on it.
    return true;
}

// The hint for a line of the block (or the one after it) that does not read:
// the record's own field, or the next line's record number or field. The
// line is read again as text to tell which.
std::string bad_line_hint(textio::run_context& run, std::int32_t irec, std::string_view name,
                          std::int64_t line) {
    try {
        textio::backspace_unit(run, kWorkUnit);
        std::string_view record;
        if (textio::read_record(run, kWorkUnit, record, true)) {
            return block_line_hint(irec, name, line, record);
        }
    } catch (const textio::run_failure&) {
        // The file cannot be read again: the general hint must do.
    }
    return hint_bad_block_field(irec, name, line);
}

enum class stage { open, header, scan, block };

// The hint for a failure met at `where` in run file `at.file`.
std::string hint_for(textio::run_context& run, const run_request& request, const file_position& at,
                     stage where, const textio::run_failure& failure, bool listed_again) {
    std::string_view name = run_file_name(request, at.file);
    switch (where) {
        case stage::open:
            return open_failure_hint(run, request, at.file, failure.error_number());
        case stage::header:
            if (!is_end_of_file(failure)) return {};
            if (listed_again) {
                return hint_listed_again(at.file + 1, list_file_name(request), name, at.file);
            }
            return hint_no_header(name);
        case stage::scan:
            if (is_end_of_file(failure)) return hint_record_not_found(request.irec, name);
            if (failure.unit() == textio::internal_unit) {
                return hint_no_record_number(name, at.line, at.columns);
            }
            return {};
        case stage::block:
            if (failure.message().rfind("Model number", 0) == 0) {
                return hint_model_above_limit(request.irec, name, at.line, at.model);
            }
            if (failure.message() == "Illegal character in numeric input") {
                return bad_line_hint(run, request.irec, name, at.line);
            }
            return {};
    }
    return {};
}

}  // namespace

std::string_view run_file_name(const run_request& request, int file) {
    std::string_view name = request.runfiles[file].trimmed();
    name.remove_prefix(std::min(name.find_first_not_of(' '), name.size()));
    return name;
}

std::string_view list_file_name(const run_request& request) {
    std::string_view list = request.list_name.trimmed();
    list.remove_prefix(std::min(list.find_first_not_of(' '), list.size()));
    return list;
}

std::string open_failure_hint(const textio::run_context& run, const run_request& request, int file,
                              int error_number) {
    std::string_view name = run_file_name(request, file);
    std::string_view list = list_file_name(request);
    const int list_line = file + 1;
    if (request.runfile_cut[file]) return hint_run_file_name_cut(list_line, list, name);
    if (name.empty()) return hint_blank_list_line(list_line, list);
    return hint_run_file_not_opened(name, list_line,
                                    name.front() == '/' ? std::string() : textio::folder_path(run),
                                    error_number == ENOENT);
}

bool listed_again(const run_request& request, int file) {
    return file > 0 && request.runfiles[file].trimmed() == run_file_name(request, file - 1);
}

std::string block_line_hint(std::int32_t irec, std::string_view name, std::int64_t line,
                            std::string_view text) {
    std::int32_t gpt = 0;
    if (!textio::parse_integer_columns(text, 6, gpt)) {
        return hint_no_record_number(name, line,
                                     text.substr(0, std::min<std::size_t>(6, text.size())));
    }
    return hint_bad_block_field(gpt == irec ? irec : gpt, name, line);
}

extraction_result extract_records(textio::run_context& run, const run_request& request) {
    textio::write_layout(run, kTableUnit, kTableHeader);
    extraction_result result;
    name_buffer fname;
    line_buffer line;
    bool kept_at_end = false;  // the previous file's block ran to its end
    for (int k = 0; k < request.nfiles; ++k) {
        file_position at;
        at.file = k;
        stage where = stage::open;
        const bool again = kept_at_end && listed_again(request, k);
        try {
            textio::blank(fname);
            fname.assign(request.runfiles[k].trimmed());
            textio::open_unit(run, kWorkUnit, fname.view(), textio::open_status::old);
            textio::write_layout(run, console, kOpened, fname);

            where = stage::header;
            textio::blank(line);
            textio::read_layout(run, kWorkUnit, kWholeLine, false, line);  // header, ignored
            at.line = 1;
            where = stage::scan;
            scan_to_record(run, request.irec, at);
            textio::backspace_unit(run, kWorkUnit);
            where = stage::block;
            kept_at_end = copy_block(run, request.irec, at, result);
        } catch (textio::run_failure& failure) {
            failure.hint = hint_for(run, request, at, where, failure, again);
            throw;
        }
    }
    textio::write_layout(run, console, kModelCount, request.irec, result.nmods);
    if (result.nmods == 0) {
        textio::run_failure failure(
            textio::kRunTimeErrorHeader,
            "No model rows were found for record " + std::to_string(request.irec), "READ",
            kTableUnit);
        failure.hint = request.nfiles == 0 ? hint_empty_list(list_file_name(request))
                                           : hint_no_models(request.irec);
        throw failure;
    }
    return result;
}

}  // namespace calver::app
