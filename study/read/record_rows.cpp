/*
 * Turns the raw lines of a record's block into rows of whole thousandths, and compares two such
 * readings. A caller names the destination with start(), feeds line() until it returns false, and
 * calls end_of_file() if the lines run out first; read_record_rows does this for a block held in
 * memory. Each line tries the plain column reading when that is switched on, and otherwise goes to
 * general_line, which also decides how a block ends. A null out_ marks the reading as over.
 */
#include "study/read/record_rows.hpp"

#include <algorithm>
#include <cstring>

#include "app/run_file_line.hpp"
#include "app/table_rows.hpp"
#include "study/read/plain_row.hpp"
#include "textio/line_reader.hpp"
#include "textio/thousandths.hpp"

namespace calver::study {

namespace {

// Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to one with the same bits.
bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_rows(const record_rows& a, const record_rows& b) {
    if (a.rows.size() != b.rows.size()) return false;
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        const record_row& ra = a.rows[i];
        const record_row& rb = b.rows[i];
        if (ra.gpt != rb.gpt || ra.mod != rb.mod || ra.ifyr != rb.ifyr) return false;
        // Compares the values, not the codes, so a value's place in `odd` may differ between the
        // two readings.
        for (int s = 0; s < app::kStatistics; ++s)
            if (!same_bits(a.value(i, s), b.value(i, s))) return false;
    }
    return true;
}

}  // namespace

float table_value_of(std::int32_t code, const std::vector<float>& odd) {
    // A code of kOddValue + 2 means odd[2]; any smaller code, negatives included, is itself the
    // thousandths, so 1500 stands for 1.5.
    if (code >= kOddValue) return odd[static_cast<std::size_t>(code - kOddValue)];
    return textio::thousandths_value(code);
}

bool same_reading(const record_rows& a, const record_rows& b) {
    const app::value_too_wide& wa = a.too_wide;
    const app::value_too_wide& wb = b.too_wide;
    return same_rows(a, b) && a.how == b.how && a.fault_line == b.fault_line &&
           a.fault_text == b.fault_text && a.fault_model == b.fault_model && wa.found == wb.found &&
           wa.file == wb.file && wa.line == wb.line && wa.statistic == wb.statistic &&
           same_bits(wa.value, wb.value);
}

void record_rows_reader::start(std::int32_t record, std::int64_t start_line, record_rows& out) {
    // Clearing keeps the vectors' capacity, so a buffer used before can take a new block without
    // growing again.
    out.rows.clear();
    out.odd.clear();
    out.how = record_rows::end::end_of_file;
    out.fault_line = 0;
    out.fault_text.clear();
    out.fault_model = 0;
    out.too_wide = {};
    // Only the address is kept: `out` must outlive the reading.
    out_ = &out;
    record_ = record;
    line_number_ = start_line;
}

bool record_rows_reader::line(std::string_view raw) {
    if (out_ == nullptr) return false;
    // Counted before either reading is tried, so a fault names the right line however the earlier
    // rows were read.
    const std::int64_t number = line_number_++;
    if (plain_rows_) {
        record_row row;  // every member set when it reads
        // A refusal here is not yet a fault: the row is dropped and general_line reads the same
        // line anew.
        if (read_plain_row(raw, record_, row)) {
            out_->rows.push_back(row);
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
            // The ending line adds no row; those read before it stay in `out`.
            out_ = nullptr;
            return false;
        case app::block_line::illegal:
        case app::block_line::cut_short:  // fails alike, its hint found from the text
            out.how = record_rows::end::illegal_line;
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
    app::note_first_too_wide(f, 0, number, out.too_wide);
    record_row r{f.gpt, f.mod, f.ifyr, {}};
    for (int s = 0; s < app::kStatistics; ++s) {
        if (f.exact[s]) {  // within the tables' range, so within 32 bits
            r.thousandths[s] = static_cast<std::int32_t>(f.thousandths[s]);
        } else {
            // False for a value shown as asterisks, which fails the record.
            float value = 0.0f;
            (void)app::table_value(f.value[s], value);
            // The place is taken before the push: with two odd values held, the code is kOddValue
            // + 2 and the value then lands in odd[2].
            r.thousandths[s] = kOddValue + static_cast<std::int32_t>(out.odd.size());
            out.odd.push_back(value);
        }
    }
    out.rows.push_back(r);
    return true;
}

void record_rows_reader::end_of_file() {
    // A reading that already ended at a line keeps that ending.
    if (out_ != nullptr) out_->how = record_rows::end::end_of_file;
    out_ = nullptr;
}

void read_record_rows(std::string_view bytes, std::int32_t record, std::int64_t start_line,
                      record_rows_reader& parser, record_rows& out) {
    parser.start(record, start_line, out);
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        // Without a line feed, lf is npos and the substring is all that is left, so an unfinished
        // last line is still read. Bytes that end in a line feed give no extra empty line.
        const std::string_view raw = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        // The parser has already set how the reading ended, so end_of_file() is skipped and any
        // bytes left are ignored.
        if (!parser.line(raw)) return;
    }
    parser.end_of_file();
}

}  // namespace calver::study
