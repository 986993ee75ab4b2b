#include <sys/stat.h>

#include <string>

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

// The table must never be opened on the list file itself, whatever the names
// (a link, say) make of it.
bool same_file(std::string_view a, std::string_view b) {
    struct stat sa {
    }, sb{};
    return ::stat(std::string(a).c_str(), &sa) == 0 && ::stat(std::string(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string_view path_of(const name_buffer& name) {
    std::string_view t = name.trimmed();
    auto first = t.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : t.substr(first);
}

// Asks until a list file opens and yields a distinct extraction-table name.
void open_list_file(run_state& s) {
    for (;;) {
        textio::blank(s.fname);
        textio::write_layout(console, kListPrompt);
        textio::read_layout(console, kWholeLine, false, s.fname);
        if (!textio::open_unit(kListUnit, s.fname.view(), textio::open_status::old, true)) continue;
        if (derive_table_name(s.fname, s.outname) &&
            !same_file(path_of(s.fname), path_of(s.outname))) {
            return;
        }
        textio::close_unit(kListUnit);
        textio::write_layout(console, kNoTableName);
    }
}

}  // namespace

void run_dialogue(run_state& s) {
    open_list_file(s);
    textio::open_unit(kTableUnit, s.outname.view(), textio::open_status::unknown);

    s.nfiles = 0;
    for (;;) {
        textio::blank(s.fname);
        if (!textio::read_layout(kListUnit, kWholeLine, true, s.fname)) break;
        if (s.nfiles == kMaxRunFiles) {
            textio::io_failure("The list file names more than 32 run files; the limit is 32",
                               "READ", kListUnit);
        }
        name_buffer& entry = s.runfiles[s.nfiles++];
        textio::blank(entry);
        entry.assign(s.fname.trimmed());
        textio::write_layout(console, kEcho, s.nfiles, entry);
    }
    textio::write_layout(console, kCount, s.nfiles);
    textio::close_unit(kListUnit);

    textio::write_layout(console, kRecordPrompt);
    textio::read_free_integer(console, s.irec);
}

}  // namespace calver::app
