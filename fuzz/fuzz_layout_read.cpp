// Fuzzes input statements on one record: the fuzz input is read as an internal
// record with the run-file line layout, the extraction-table row layout and the
// replicate-row layout. Every field is first converted with the pure field
// functions; the statement runs only when all convert (a failed conversion
// fails the run), and must then yield exactly the same values. The app's
// reading of a record's block lines is checked against the same fields.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_file_line.hpp"
#include "field_checks.hpp"
#include "record_fields.hpp"
#include "textio/fields.hpp"
#include "textio/layout.hpp"
#include "textio/real_field.hpp"
#include "textio/statements.hpp"

namespace {

using calver::fuzz::require;
using calver::fuzz::taken_field;
using calver::textio::item_kind;
using calver::textio::layout;

const layout kRunFileLine("(i6,t29,i3,i6,t127,f7.3,f8.3,2f7.3,2f8.3)");
const layout kExtractionRow("(t13,i7,6f8.3)");
const layout kReplicateRow("(100f8.3)");
const layout kRecordColumns("(i6)");

constexpr int kRunFileTargets = 9;
constexpr int kExtractionTargets = 7;
constexpr int kReplicateTargets = 100;

// One converted field: an integer or the bits of a real, so NaNs compare too.
struct field_value {
    bool real = false;
    std::int32_t integer = 0;
    std::uint32_t real_bits = 0;
    bool operator==(const field_value&) const = default;
};

std::uint32_t bits_of(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float real_of(const field_value& value) {
    float real;
    std::memcpy(&real, &value.real_bits, sizeof real);
    return real;
}

// Converts every field with the pure functions; false if any would fail.
bool convert_fields(const std::vector<taken_field>& fields, std::vector<field_value>& values) {
    values.clear();
    for (const taken_field& field : fields) {
        field_value value;
        if (field.kind == item_kind::integer_field) {
            if (!calver::textio::parse_integer_field(field.text, value.integer)) return false;
        } else {
            float real = 0;
            if (!calver::textio::parse_real_field(field.text, field.decimals, real)) return false;
            value.real = true;
            value.real_bits = bits_of(real);
        }
        values.push_back(value);
    }
    return true;
}

// Runs the input statement itself on the record.
std::vector<field_value> read_statement(std::string_view record, const layout& format,
                                        const std::vector<taken_field>& fields) {
    std::vector<field_value> values;
    calver::textio::input_statement statement(record, format);
    for (const taken_field& field : fields) {
        field_value value;
        if (field.kind == item_kind::integer_field) {
            statement.read(value.integer);
        } else {
            float real = 0;
            statement.read(real);
            value.real = true;
            value.real_bits = bits_of(real);
        }
        values.push_back(value);
    }
    statement.finish();
    return values;
}

// Reads `record` with `format` if every field converts; returns the values,
// or an empty list when the statement would fail.
std::vector<field_value> read_if_convertible(std::string_view record, const layout& format,
                                             int targets) {
    std::vector<taken_field> fields;
    std::vector<field_value> expected;
    if (!calver::fuzz::take_fields(record, format.items(), targets, fields)) return {};
    if (!convert_fields(fields, expected)) return {};
    std::vector<field_value> actual = read_statement(record, format, fields);
    require(actual == expected, "a statement reads what the field functions convert", record);
    return actual;
}

// The scan looks at columns 1 to 6 alone; it must agree with the i6 field that
// starts the run-file line, or a block would be found but not read (or the
// reverse).
void check_record_number_columns(std::string_view record) {
    std::int32_t scanned = 0, field = 0;
    bool scan_ok = calver::textio::parse_integer_columns(record, 6, scanned);
    std::vector<taken_field> fields;
    require(calver::fuzz::take_fields(record, kRecordColumns.items(), 1, fields),
            "one i6 field fits one record");
    bool field_ok = calver::textio::parse_integer_field(fields[0].text, field);
    require(scan_ok == field_ok && (!scan_ok || scanned == field),
            "the record scan and the i6 field read columns 1 to 6 alike", record);
}

// A line read as a row of a record's block must hold its nine fields whole:
// the reading of run-file lines must find the line cut short exactly where the
// statement takes a field from fewer columns than its width with no comma to
// close it, name the first such field and where the statement would take it,
// and tell a row (the record the line reads as) from the line after a block
// (any other record) as the statement's values and that field say.
void check_block_line(std::string_view record, const std::vector<field_value>& line) {
    std::vector<taken_field> fields;
    require(calver::fuzz::take_fields(record, kRunFileLine.items(), kRunFileTargets, fields),
            "the run-file line layout reads one record");
    std::size_t first = fields.size();
    for (std::size_t f = 0; f < fields.size() && first == fields.size(); ++f) {
        if (!fields[f].whole) first = f;
    }
    calver::app::cut_field cut;
    const bool is_cut = calver::app::ends_inside_a_field(record, cut);
    require(is_cut == (first < fields.size()), "a line is cut where a field is not whole", record);
    if (is_cut) {
        const taken_field& field = fields[first];
        require(static_cast<std::size_t>(cut.field) == first &&
                    std::min(cut.first_column - 1, record.size()) == field.position &&
                    cut.last_column + 1 - cut.first_column == static_cast<std::size_t>(field.width),
                "the cut field is the first one not whole, where the statement takes it", record);
    }

    using calver::app::block_line;
    calver::app::run_file_fields read;
    if (line.empty()) {
        require(calver::app::read_block_line(record, 0, read) == block_line::illegal,
                "a line whose fields do not convert is illegal", record);
        return;
    }
    const std::int32_t gpt = line[0].integer;
    const block_line expected = is_cut ? block_line::cut_short
                                : line[1].integer > calver::app::kMaxModels
                                    ? block_line::model_above_limit
                                    : block_line::row;
    require(calver::app::read_block_line(record, gpt, read) == expected,
            "a line of the record is a row, cut short, or above the model limit", record);
    if (gpt != std::numeric_limits<std::int32_t>::max()) {
        require(calver::app::read_block_line(record, gpt + 1, read) == block_line::next_record,
                "a line of another record ends the block, cut short or not", record);
    }
}

// Writes a run-file line's values as an extraction-table row ("(2i6,i7,6f8.3)")
// and reads the row back as the per-statistic tables do: the year is kept and
// every value's f8.3 text survives the trip unchanged.
void check_extraction_row(const std::vector<field_value>& line) {
    std::string row(67, ' ');
    calver::textio::format_integer(line[0].integer, 6, row.data());
    calver::textio::format_integer(line[1].integer, 6, row.data() + 6);
    calver::textio::format_integer(line[2].integer, 7, row.data() + 12);
    for (int i = 0; i < 6; ++i) {
        calver::textio::format_real(real_of(line[3 + i]), 8, 3, row.data() + 19 + 8 * i);
    }
    std::vector<field_value> back = read_if_convertible(row, kExtractionRow, kExtractionTargets);
    if (back.empty()) {
        // Only a value too wide for f8.3 (asterisks) may stop the row being read.
        require(row.find('*', 19) != std::string::npos, "an extraction row reads back", row);
        return;
    }
    require(back[0].integer == line[2].integer, "the year survives the extraction table", row);
    for (int i = 0; i < 6; ++i) {
        std::string_view written(row.data() + 19 + 8 * i, 8);
        char again[8];
        calver::textio::format_real(real_of(back[1 + i]), 8, 3, again);
        require(written == std::string_view(again, 8),
                "a value read from the extraction table writes the same text", row);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view record(reinterpret_cast<const char*>(data), size);

    check_record_number_columns(record);
    std::vector<field_value> line = read_if_convertible(record, kRunFileLine, kRunFileTargets);
    check_block_line(record, line);
    if (!line.empty()) check_extraction_row(line);
    read_if_convertible(record, kExtractionRow, kExtractionTargets);
    read_if_convertible(record, kReplicateRow, kReplicateTargets);
    return 0;
}
