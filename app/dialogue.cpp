#include <algorithm>
#include <cstring>
#include <string>

#include "app/hints.hpp"
#include "app/layouts.hpp"
#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"
#include "textio/text_buffer.hpp"
#include "textio/units.hpp"

namespace calver::app {
namespace {

using textio::console;
using textio::layout;

const layout kListPrompt("(/1x,'Vorlik calver stats list file',t45,'==> ',$)");
const layout kEcho("(i3,2x,a)");
const layout kCount("(/1x,'Vorlik calver stats files to be read in: ',i5)");
const layout kRecordPrompt("(/1x,'Enter the record to process',t45,'==> ',$)");
const layout kNoTableName(
    "(1x,'The list-file name leaves no room for a distinct extraction-table name.')");
const layout kNameCut("(1x,'The list-file name is longer than 80 characters and was cut to: ',a)");

// Reads one line of `unit` into `name` as "(a)" reads it into 80 characters;
// returns false at the end of the file (with `end_of_file_exit`). `cut` tells
// whether the line held more than a name can: non-blanks past column 80.
bool read_name_line(textio::run_context& run, int unit, bool end_of_file_exit, name_buffer& name,
                    bool& cut) {
    line_buffer line;
    if (!textio::read_layout(run, unit, whole_line_layout(), end_of_file_exit, line)) return false;
    std::string_view text = line.trimmed();
    cut = text.size() > static_cast<std::size_t>(kNameLength);
    name.assign(text.substr(0, std::min(text.size(), static_cast<std::size_t>(kNameLength))));
    return true;
}

// The note for a typed list-file name that did not open.
std::string list_file_not_opened(std::string_view typed, const textio::open_error& error) {
    const std::string_view name = textio::trim_blanks(typed);
    std::string line(kHintPrefix);
    if (name.empty()) return line + "no list file name was given";
    std::string reason =
        error.error_number != 0 ? std::string(std::strerror(error.error_number)) : error.message;
    return line + "the list file " + std::string(name) + " could not be opened: " + reason;
}

// Asks until a list file opens and yields a distinct extraction-table name;
// the table must never be opened on the list file itself, whatever the names
// (a link, say) make of it.
void open_list_file(textio::run_context& run, name_buffer& list_name, name_buffer& table_name) {
    for (;;) {
        textio::blank(list_name);
        textio::write_layout(run, console, kListPrompt);
        bool cut = false;
        read_name_line(run, console, false, list_name, cut);
        textio::open_error error;
        if (!textio::open_unit(run, kListUnit, list_name.view(), textio::open_status::old, true,
                               &error)) {
            // The prompt comes back; why it does goes to standard error, so that
            // the dialogue on standard output stays as it is.
            textio::write_error_line(run, list_file_not_opened(list_name.view(), error));
            if (cut) textio::write_layout(run, console, kNameCut, list_name.trimmed());
            continue;
        }
        if (derive_table_name(list_name, table_name) &&
            !textio::names_same_file(run, list_name.view(), table_name.view())) {
            return;
        }
        textio::close_unit(run, kListUnit);
        textio::write_layout(run, console, kNoTableName);
    }
}

}  // namespace

bool read_list_entry(textio::run_context& run, run_request& request) {
    name_buffer fname;
    bool cut = false;
    if (!read_name_line(run, kListUnit, true, fname, cut)) return false;
    if (request.nfiles == kMaxRunFiles) {
        textio::io_failure(textio::failure_cause::program,
                           "The list file names more than " + std::to_string(kMaxRunFiles) +
                               " run files; the limit is " + std::to_string(kMaxRunFiles),
                           "READ", kListUnit);
    }
    request.runfile_cut[request.nfiles] = cut;
    name_buffer& entry = request.runfiles[request.nfiles++];
    textio::blank(entry);
    entry.assign(fname.trimmed());
    return true;
}

void run_dialogue(textio::run_context& run, run_request& request) {
    open_list_file(run, request.list_name, request.table_name);
    textio::open_unit(run, kTableUnit, request.table_name.view(), textio::open_status::unknown);

    request.nfiles = 0;
    while (read_list_entry(run, request)) {
        textio::write_layout(run, console, kEcho, request.nfiles,
                             request.runfiles[request.nfiles - 1]);
    }
    textio::write_layout(run, console, kCount, request.nfiles);
    textio::close_unit(run, kListUnit);

    textio::write_layout(run, console, kRecordPrompt);
    textio::read_free_integer(run, console, request.irec);
}

}  // namespace calver::app
