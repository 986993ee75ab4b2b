#include "study/block_parser.hpp"

#include <algorithm>

#include "app/run_state.hpp"
#include "app/table_rows.hpp"
#include "textio/detail/plain_decimal.hpp"
#include "textio/detail/record_reader.hpp"
#include "textio/fields.hpp"
#include "textio/fixed_columns.hpp"
#include "textio/layout.hpp"
#include "textio/real_field.hpp"
#include "textio/run_end.hpp"
#include "textio/statements.hpp"

namespace calver::study {
namespace {

const textio::layout kRunFileLine("(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)");

// The value the tables hold for a value read from a run file, through the
// field functions: written to the extraction table and read back, written to
// a per-statistic table and read back. False when the 8 columns show it as
// asterisks, which the first table read fails on.
bool table_value(float value, float& held) {
    char text[8];
    textio::format_real(value, 8, 3, text);
    if (text[0] == '*') return false;
    float once = 0.0f;
    textio::parse_real_field(std::string_view(text, 8), 3, once);
    textio::format_real(once, 8, 3, text);
    textio::parse_real_field(std::string_view(text, 8), 3, held);
    return true;
}

// The fields of one run-file line as the run-file layout reads them.
struct line_fields {
    std::int32_t gpt = 0, mod = 0, ifyr = 0;
    bool exact[app::kStatistics] = {};
    std::int64_t thousandths[app::kStatistics] = {};
    float value[app::kStatistics] = {};
};

// False when a field does not convert.
bool read_fields(std::string_view line, line_fields& f) {
    if (!textio::comma_free(line, app::kRunFileColumns)) {
        // A comma ends a field early and moves the ones after it: the
        // statement itself reads such a line.
        try {
            textio::read_layout_internal(line, kRunFileLine, f.gpt, f.mod, f.ifyr, f.value[0],
                                         f.value[1], f.value[2], f.value[3], f.value[4],
                                         f.value[5]);
        } catch (const textio::run_failure&) {
            return false;
        }
        std::fill(std::begin(f.exact), std::end(f.exact), false);
        return true;
    }
    if (!textio::parse_integer_field(textio::column_field(line, 0, 6), f.gpt) ||
        !textio::parse_integer_field(textio::column_field(line, 28, 3), f.mod) ||
        !textio::parse_integer_field(textio::column_field(line, 31, 6), f.ifyr)) {
        return false;
    }
    for (int s = 0; s < app::kStatistics; ++s) {
        std::string_view text = textio::column_field(line, app::kRunFileStatisticColumn[s],
                                                     app::kRunFileStatisticWidth[s]);
        f.exact[s] = read_thousandths(text, f.thousandths[s]) && fits_table(f.thousandths[s]);
        if (!f.exact[s] && !textio::parse_real_field(text, 3, f.value[s])) return false;
    }
    return true;
}

}  // namespace

bool read_thousandths(std::string_view field, std::int64_t& m) {
    if (field.find_first_not_of(' ') == std::string_view::npos) {
        m = 0;  // a blank field reads as zero
        return true;
    }
    textio::detail::plain_decimal d;
    if (!textio::detail::scan_plain_decimal(field, d) || d.digits == 0 || d.digits > 12 ||
        d.fraction_digits > 3) {
        return false;
    }
    auto mantissa = static_cast<std::int64_t>(d.mantissa);
    if (d.point) {
        for (int i = d.fraction_digits; i < 3; ++i)
            mantissa *= 10;
    }
    m = d.negative ? -mantissa : mantissa;
    return true;
}

void block_parser::start(std::int32_t record, std::int64_t start_line, parsed_block& out) {
    out.rows.clear();
    out.how = parsed_block::end::end_of_file;
    out.fault_line = 0;
    out.fault_text.clear();
    out.fault_model = 0;
    out.too_wide = false;
    out_ = &out;
    record_ = record;
    line_number_ = start_line;
}

bool block_parser::line(std::string_view raw) {
    if (out_ == nullptr) return false;
    parsed_block& out = *out_;
    const std::int64_t number = line_number_++;
    const std::string_view line = textio::detail::cook_record(raw, scratch_);
    line_fields f;
    if (!read_fields(line, f)) {
        out.how = parsed_block::end::illegal_line;
        out.fault_line = number;
        out.fault_text.assign(line);
        out_ = nullptr;
        return false;
    }
    if (f.gpt != record_) {  // the line after the block: the file is closed
        out.how = parsed_block::end::next_record;
        out_ = nullptr;
        return false;
    }
    if (f.mod > app::kMaxModels) {
        out.how = parsed_block::end::model_above_limit;
        out.fault_line = number;
        out.fault_model = f.mod;
        out_ = nullptr;
        return false;
    }
    block_row r{f.gpt, f.mod, f.ifyr, {}};
    for (int s = 0; s < app::kStatistics; ++s) {
        if (f.exact[s]) {
            r.value[s] = thousandths_value(f.thousandths[s]);
            continue;
        }
        const float original = f.value[s];
        if (!table_value(original, r.value[s]) && !out.too_wide) {
            out.too_wide = true;
            out.too_wide_line = number;
            out.too_wide_statistic = s;
            out.too_wide_value = original;
        }
    }
    out.rows.push_back(r);
    return true;
}

void block_parser::end_of_file() {
    if (out_ != nullptr) out_->how = parsed_block::end::end_of_file;
    out_ = nullptr;
}

void parse_block(std::string_view bytes, std::int32_t record, std::int64_t start_line,
                 block_parser& parser, parsed_block& out) {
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
