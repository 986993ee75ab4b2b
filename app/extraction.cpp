#include <string>

#include "app/phases.hpp"
#include "app/statistics.hpp"
#include "textio/fields.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"

namespace calver::app {
namespace {

using textio::console;
using textio::layout;

const layout kTableHeader(
    "('   GPT   MOD   IFYR    CRSQ    CVRE    VRSQ    VRRQ     VRE     VCE')");
const layout kTableRow("(2i6,i7,6f8.3)");
const layout kRunFileLine("(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)");
const layout kOpened("(1x,'Vorlik calver stats file opened: ',a)");
const layout kModelCount("(/1x,'For record ',i3,':  nmods = ',i3)");
const layout kWholeLine("(a)");

constexpr int kRecordColumns = 6;

// Reads lines until one carries the record number in columns 1 to 6. Only those
// six columns are looked at: the scan runs over whole multi-gigabyte files.
void scan_to_record(run_state& s) {
    textio::read_records_until(kWorkUnit, kRecordColumns, [&s](std::string_view columns) {
        // Columns 1 to 6 read with "(i6)", as from the line buffer.
        if (!textio::parse_integer_columns(columns, kRecordColumns, s.gpt)) {
            textio::io_failure("Illegal character in numeric input", "READ", textio::internal_unit);
        }
        return s.gpt == s.irec;
    });
}

bool read_block_line(run_state& s) {
    float* v = s.stats;
    return textio::read_layout(kWorkUnit, kRunFileLine, true, s.gpt, s.mod, s.ifyr, v[0], v[1],
                               v[2], v[3], v[4], v[5]);
}

void copy_block(run_state& s) {
    while (read_block_line(s)) {
        if (s.gpt != s.irec) {
            textio::close_unit(kWorkUnit);
            return;
        }
        if (s.mod > kMaxModels) {
            textio::io_failure("Model number " + std::to_string(s.mod) + " of record " +
                                   std::to_string(s.irec) + " is above the limit of 100 models",
                               "READ", kWorkUnit);
        }
        const float* v = s.stats;
        textio::write_layout(kTableUnit, kTableRow, s.gpt, s.mod, s.ifyr, v[0], v[1], v[2], v[3],
                             v[4], v[5]);
        if (s.mod > s.nmods) s.nmods = s.mod;
    }
    // The block ran to the end of the file: the unit stays connected until the
    // next open on it.
}

}  // namespace

void extract_records(run_state& s) {
    textio::write_layout(kTableUnit, kTableHeader);
    s.nreps = kReplicates;
    s.nmods = 0;
    for (int k = 0; k < s.nfiles; ++k) {
        textio::blank(s.fname);
        s.fname.assign(s.runfiles[k].trimmed());
        textio::open_unit(kWorkUnit, s.fname.view(), textio::open_status::old);
        textio::write_layout(console, kOpened, s.fname);

        textio::blank(s.line);
        textio::read_layout(kWorkUnit, kWholeLine, false, s.line);  // header, ignored
        scan_to_record(s);
        textio::backspace_unit(kWorkUnit);
        copy_block(s);
    }
    textio::write_layout(console, kModelCount, s.irec, s.nmods);
    if (s.nmods == 0) {
        textio::io_failure("No model rows were found for record " + std::to_string(s.irec), "READ",
                           kTableUnit);
    }
}

}  // namespace calver::app
