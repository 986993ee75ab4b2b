#include <algorithm>
#include <cerrno>
#include <string>

#include "app/failures.hpp"
#include "app/hints.hpp"
#include "app/layouts.hpp"
#include "app/phases.hpp"
#include "app/run_file_line.hpp"
#include "app/statistics.hpp"
#include "app/table_rows.hpp"
#include "textio/fields.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"

namespace calver::app {
namespace {

using textio::console;
using textio::failure_cause;
using textio::layout;
using textio::run_failure;

const layout kOpened("(1x,'Vorlik calver stats file opened: ',a)");
const layout kModelCount("(/1x,'For record ',i3,':  nmods = ',i3)");

// Where the phase stands in the current run file.
struct file_position {
    int file = 0;           // position in the list, from 0
    std::int64_t line = 0;  // the line last read, from 1
};

// Reads lines until one carries the record number in columns 1 to 6. Only those
// six columns are looked at: the scan runs over whole multi-gigabyte files.
void scan_to_record(textio::run_context& run, std::int32_t irec, std::string_view name,
                    file_position& at) {
    std::int64_t line = at.line;
    const auto scan = [&] {
        textio::read_records_until(
            run, kWorkUnit, kRecordColumns, [irec, name, &line](std::string_view columns) {
                ++line;
                // Columns 1 to 6 read with "(i6)", as from the line buffer.
                std::int32_t gpt = 0;
                if (!read_record_number(columns, gpt)) {
                    fail_read(failure_cause::illegal_character, textio::internal_unit,
                              hint_no_record_number(name, line, columns));
                }
                return gpt == irec;
            });
    };
    textio::with_hint(scan, [&](const run_failure& failure) {
        return failure.cause() == failure_cause::end_of_file ? hint_record_not_found(irec, name)
                                                             : std::string();
    });
    at.line = line;
}

// Copies the block that starts at the next line into the extraction table.
// Returns true when the block ran to the end of the file, which then stays
// connected to the unit.
bool copy_block(textio::run_context& run, std::int32_t irec, std::string_view name,
                file_position& at, extraction_result& result) {
    run_file_fields row;
    std::string text;  // one row of the extraction table
    // The record's first line is read again after the step back.
    result.blocks.start(at.file, at.line);
    --at.line;
    for (;;) {
        ++at.line;
        std::string_view line;
        if (!textio::read_record(run, kWorkUnit, line, true)) break;
        switch (read_block_line(line, irec, row)) {
            case block_line::row:
                break;
            case block_line::next_record:
                textio::close_unit(run, kWorkUnit);
                return false;
            case block_line::illegal:
            case block_line::cut_short:
                fail_bad_block_line(irec, name, at.line, line);
            case block_line::model_above_limit:
                fail_model_above_limit(irec, name, at.line, row.mod);
        }
        note_first_too_wide(row, at.file, at.line, result.first_too_wide);
        format_extraction_row(row.gpt, row.mod, row.ifyr, row.value, text);
        textio::write_record(run, kTableUnit, text, true);
        result.blocks.add_row();
        if (row.mod > result.nmods) result.nmods = row.mod;
    }
    // The block ran to the end of the file: the unit stays connected until the
    // next open on it.
    return true;
}

// Opens run file `file` on the work unit and reads past its header line.
// `again`: the previous file's block ran to its end and this line names the
// same file, whose connection is still in place at its end.
void open_run_file(textio::run_context& run, const run_request& request, int file, bool again) {
    name_buffer fname;
    textio::blank(fname);
    fname.assign(request.runfiles[file].trimmed());
    textio::with_hint(
        [&] { textio::open_unit(run, kWorkUnit, fname.view(), textio::open_status::old); },
        [&](const run_failure& failure) {
            return open_failure_hint(run, request, file, failure.error_number());
        });
    textio::write_layout(run, console, kOpened, fname);

    const std::string_view name = run_file_name(request, file);
    line_buffer header;
    textio::blank(header);
    textio::with_hint(
        [&] { textio::read_layout(run, kWorkUnit, whole_line_layout(), false, header); },
        [&](const run_failure& failure) {
            if (failure.cause() != failure_cause::end_of_file) return std::string();
            if (again) return hint_listed_again(file + 1, list_file_name(request), name, file);
            return hint_no_header(name);
        });
}

}  // namespace

std::string_view run_file_name(const run_request& request, int file) {
    return textio::trim_blanks(request.runfiles[file].view());
}

std::string_view list_file_name(const run_request& request) {
    return textio::trim_blanks(request.list_name.view());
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
    if (!read_record_number(text, gpt)) {
        return hint_no_record_number(name, line,
                                     text.substr(0, std::min(kRecordColumns, text.size())));
    }
    // A row that reads was refused for ending inside a field.
    run_file_fields fields;
    cut_field cut;
    if (gpt == irec && read_run_file_line(text, fields) && ends_inside_a_field(text, cut)) {
        return hint_row_cut_short(irec, name, line, text.size(),
                                  kRunFileFieldNames[static_cast<std::size_t>(cut.field)],
                                  cut.first_column, cut.last_column);
    }
    return hint_bad_block_field(gpt == irec ? irec : gpt, name, line);
}

extraction_result extract_records(textio::run_context& run, const run_request& request) {
    textio::write_layout(run, kTableUnit, extraction_header_layout());
    extraction_result result;
    bool kept_at_end = false;  // the previous file's block ran to its end
    for (int k = 0; k < request.nfiles; ++k) {
        open_run_file(run, request, k, kept_at_end && listed_again(request, k));
        const std::string_view name = run_file_name(request, k);
        file_position at{k, 1};
        scan_to_record(run, request.irec, name, at);
        textio::backspace_unit(run, kWorkUnit);
        kept_at_end = copy_block(run, request.irec, name, at, result);
    }
    textio::write_layout(run, console, kModelCount, request.irec, result.nmods);
    if (result.nmods == 0) fail_no_models(request, request.irec);
    return result;
}

}  // namespace calver::app
