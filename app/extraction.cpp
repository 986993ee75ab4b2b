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

// The fields of one run-file line.
struct extraction_row {
    std::int32_t gpt = 0, mod = 0, ifyr = 0;
    float stats[kStatistics] = {};
};

// Reads lines until one carries the record number in columns 1 to 6. Only those
// six columns are looked at: the scan runs over whole multi-gigabyte files.
void scan_to_record(textio::run_context& run, std::int32_t irec) {
    textio::read_records_until(run, kWorkUnit, kRecordColumns, [irec](std::string_view columns) {
        // Columns 1 to 6 read with "(i6)", as from the line buffer.
        std::int32_t gpt = 0;
        if (!textio::parse_integer_columns(columns, kRecordColumns, gpt)) {
            textio::io_failure("Illegal character in numeric input", "READ", textio::internal_unit);
        }
        return gpt == irec;
    });
}

bool read_block_line(textio::run_context& run, extraction_row& row) {
    float* v = row.stats;
    return textio::read_layout(run, kWorkUnit, kRunFileLine, true, row.gpt, row.mod, row.ifyr, v[0],
                               v[1], v[2], v[3], v[4], v[5]);
}

void copy_block(textio::run_context& run, std::int32_t irec, int& nmods) {
    extraction_row row;
    while (read_block_line(run, row)) {
        if (row.gpt != irec) {
            textio::close_unit(run, kWorkUnit);
            return;
        }
        if (row.mod > kMaxModels) {
            textio::io_failure("Model number " + std::to_string(row.mod) + " of record " +
                                   std::to_string(irec) + " is above the limit of 100 models",
                               "READ", kWorkUnit);
        }
        const float* v = row.stats;
        textio::write_layout(run, kTableUnit, kTableRow, row.gpt, row.mod, row.ifyr, v[0], v[1],
                             v[2], v[3], v[4], v[5]);
        if (row.mod > nmods) nmods = row.mod;
    }
    // The block ran to the end of the file: the unit stays connected until the
    // next open on it.
}

}  // namespace

extraction_result extract_records(textio::run_context& run, const run_request& request) {
    textio::write_layout(run, kTableUnit, kTableHeader);
    extraction_result result;
    name_buffer fname;
    line_buffer line;
    for (int k = 0; k < request.nfiles; ++k) {
        textio::blank(fname);
        fname.assign(request.runfiles[k].trimmed());
        textio::open_unit(run, kWorkUnit, fname.view(), textio::open_status::old);
        textio::write_layout(run, console, kOpened, fname);

        textio::blank(line);
        textio::read_layout(run, kWorkUnit, kWholeLine, false, line);  // header, ignored
        scan_to_record(run, request.irec);
        textio::backspace_unit(run, kWorkUnit);
        copy_block(run, request.irec, result.nmods);
    }
    textio::write_layout(run, console, kModelCount, request.irec, result.nmods);
    if (result.nmods == 0) {
        textio::io_failure("No model rows were found for record " + std::to_string(request.irec),
                           "READ", kTableUnit);
    }
    return result;
}

}  // namespace calver::app
