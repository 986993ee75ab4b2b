#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"

namespace calver::app {
namespace {

using textio::console;
using textio::layout;

const layout kListPrompt("(/1x,'Vorlik calver stats list file',t45,'==> ',$)");
const layout kWholeLine("(a)");
const layout kEcho("(i3,2x,a)");
const layout kCount("(/1x,'Vorlik calver stats files to be read in: ',i5)");
const layout kRecordPrompt("(/1x,'Enter the record to process',t45,'==> ',$)");
const layout kNoTableName(
    "(1x,'The list-file name leaves no room for a distinct extraction-table name.')");

// Asks until a list file opens and yields a distinct extraction-table name;
// the table must never be opened on the list file itself, whatever the names
// (a link, say) make of it.
void open_list_file(textio::run_context& run, name_buffer& list_name, name_buffer& table_name) {
    for (;;) {
        textio::blank(list_name);
        textio::write_layout(run, console, kListPrompt);
        textio::read_layout(run, console, kWholeLine, false, list_name);
        if (!textio::open_unit(run, kListUnit, list_name.view(), textio::open_status::old, true)) {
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

void run_dialogue(textio::run_context& run, run_request& request) {
    name_buffer fname;  // the list file's name, then each list line in turn
    open_list_file(run, fname, request.table_name);
    textio::open_unit(run, kTableUnit, request.table_name.view(), textio::open_status::unknown);

    request.nfiles = 0;
    for (;;) {
        textio::blank(fname);
        if (!textio::read_layout(run, kListUnit, kWholeLine, true, fname)) break;
        if (request.nfiles == kMaxRunFiles) {
            textio::io_failure("The list file names more than 32 run files; the limit is 32",
                               "READ", kListUnit);
        }
        name_buffer& entry = request.runfiles[request.nfiles++];
        textio::blank(entry);
        entry.assign(fname.trimmed());
        textio::write_layout(run, console, kEcho, request.nfiles, entry);
    }
    textio::write_layout(run, console, kCount, request.nfiles);
    textio::close_unit(run, kListUnit);

    textio::write_layout(run, console, kRecordPrompt);
    textio::read_free_integer(run, console, request.irec);
}

}  // namespace calver::app
