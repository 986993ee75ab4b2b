#include "study/record_rows.hpp"

#include "app/run_file_line.hpp"
#include "app/table_rows.hpp"
#include "textio/line_reader.hpp"
#include "textio/thousandths.hpp"

namespace calver::study {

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
    record_rows& out = *out_;
    const std::int64_t number = line_number_++;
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
    if (out_ != nullptr) out_->how = record_rows::end::end_of_file;
    out_ = nullptr;
}

void read_record_rows(std::string_view bytes, std::int32_t record, std::int64_t start_line,
                      record_rows_reader& parser, record_rows& out) {
    parser.start(record, start_line, out);
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::string_view raw = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        if (!parser.line(raw)) return;
    }
    parser.end_of_file();
}

}  // namespace calver::study
