/*
 * Turns the lines of one record's block into rows, and notes how the block ended. A reader is
 * started on an output, fed lines until one returns false, and told of the end of the file if none
 * did. Each line is first tried as a plain row; whatever that declines takes the general path,
 * which alone detects faults and the end of the block. `out_` is null whenever no block is being
 * read.
 */
#include "study/record_rows.hpp"

#include <algorithm>
#include <cstring>

#include "app/run_file_line.hpp"
#include "app/table_rows.hpp"
#include "study/plain_row.hpp"
#include "textio/line_reader.hpp"
#include "textio/thousandths.hpp"

namespace calver::study {

namespace {

// Unlike ==, this tells 0 from -0 and finds a NaN equal to one with the same bits.
bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_row(const record_row& a, const record_row& b) {
    if (a.gpt != b.gpt || a.mod != b.mod || a.ifyr != b.ifyr) return false;
    for (int s = 0; s < app::kStatistics; ++s)
        if (!same_bits(a.value[s], b.value[s])) return false;
    return true;
}

}  // namespace

// The sizes are compared first because std::equal takes its length from `a` alone and would run
// past a shorter `b`.
bool same_reading(const record_rows& a, const record_rows& b) {
    const app::value_too_wide& wa = a.too_wide;
    const app::value_too_wide& wb = b.too_wide;
    return a.rows.size() == b.rows.size() &&
           std::equal(a.rows.begin(), a.rows.end(), b.rows.begin(), same_row) && a.how == b.how &&
           a.fault_line == b.fault_line && a.fault_text == b.fault_text &&
           a.fault_model == b.fault_model && wa.found == wb.found && wa.file == wb.file &&
           wa.line == wb.line && wa.statistic == wb.statistic && same_bits(wa.value, wb.value);
}

// The reader keeps a pointer to `out`, which must therefore live until the block has ended.
void record_rows_reader::start(std::int32_t record, std::int64_t start_line, record_rows& out) {
    out.rows.clear();
    out.how = record_rows::end::end_of_file;
    out.fault_line = 0;
    out.fault_text.clear();
    out.fault_model = 0;
    out.too_wide = {};
    out_ = &out;
    record_ = record;
    line_number_ = start_line;
}

bool record_rows_reader::line(std::string_view raw) {
    if (out_ == nullptr) return false;
    // Counted before either path is tried, so a line that falls through to the general one is
    // numbered once.
    const std::int64_t number = line_number_++;
    if (plain_rows_) {
        plain_row plain;
        if (read_plain_row(raw, record_, plain)) {
            record_row r;  // every member set below
            r.gpt = plain.gpt;
            r.mod = plain.mod;
            r.ifyr = plain.ifyr;
            for (int s = 0; s < app::kStatistics; ++s)
                r.value[s] = textio::thousandths_value(plain.thousandths[s]);
            out_->rows.push_back(r);
            return true;
        }
    }
    return general_line(raw, number);
}

bool record_rows_reader::general_line(std::string_view raw, std::int64_t number) {
    record_rows& out = *out_;
    const std::string_view line = textio::cook_record(raw, scratch_);
    app::run_file_fields f;
    switch (
        app::read_block_line(line, record_, f, app::statistic_reading::thousandths_where_exact)) {
        case app::block_line::row:
            break;
        case app::block_line::next_record:  // the line after the block: the file is closed
            out.how = record_rows::end::next_record;
            out_ = nullptr;
            return false;
        case app::block_line::illegal:
        case app::block_line::cut_short:  // fails alike, its hint found from the text
            out.how = record_rows::end::illegal_line;
            // The text is copied, since `line` is only a view and the fault outlives this call.
            out.fault_line = number;
            out.fault_text.assign(line);
            out_ = nullptr;
            return false;
        case app::block_line::model_above_limit:
            out.how = record_rows::end::model_above_limit;
            out.fault_line = number;
            out.fault_model = f.mod;
            out_ = nullptr;
            return false;
    }
    // The file is given as 0 because the reader does not know it; record_worker::read_block fills
    // it in. The row is still kept, so reading goes on.
    app::note_first_too_wide(f, 0, number, out.too_wide);
    record_row r{f.gpt, f.mod, f.ifyr, {}};
    for (int s = 0; s < app::kStatistics; ++s) {
        // Exact values use the same conversion as plain rows, so equal thousandths give equal bits
        // on both paths.
        if (f.exact[s]) {
            r.value[s] = textio::thousandths_value(f.thousandths[s]);
        } else {
            // False for a value shown as asterisks, which fails the record.
            (void)app::table_value(f.value[s], r.value[s]);
        }
    }
    out.rows.push_back(r);
    return true;
}

void record_rows_reader::end_of_file() {
    // Once a line has ended the block `out_` is null, and the ending already noted stays.
    if (out_ != nullptr) out_->how = record_rows::end::end_of_file;
    out_ = nullptr;
}

void read_record_rows(std::string_view bytes, std::int32_t record, std::int64_t start_line,
                      record_rows_reader& parser, record_rows& out) {
    parser.start(record, start_line, out);
    while (!bytes.empty()) {
        // The last line needs no newline: "a\nb" and "a\nb\n" both give two lines. Bytes after the
        // line that ends the block are ignored.
        const std::size_t lf = bytes.find('\n');
        const std::string_view raw = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        if (!parser.line(raw)) return;
    }
    parser.end_of_file();
}

}  // namespace calver::study
