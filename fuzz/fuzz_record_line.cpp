// Fuzzes the study's reading of a record's block: the usual row read straight
// from its columns must give what the general reading gives. The same block
// is read both ways and must give the same rows (values bit for bit) and end
// alike: the same way, fault line, fault text, model and first value too
// wide. Every line the straight reading takes must be a row to the general
// reading, with the same numbers and every statistic a plain decimal.
//
// The first byte chooses the record (7 or 0) and how the rest is taken: as
// the block's bytes themselves, or as edits of a usual row, line by line, so
// that most lines stand near the shape the straight reading takes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/run_file_line.hpp"
#include "field_checks.hpp"
#include "study/read/plain_row.hpp"
#include "study/read/record_rows.hpp"
#include "textio/fields.hpp"
#include "textio/line_reader.hpp"

namespace {

using calver::fuzz::require;
namespace app = calver::app;
namespace study = calver::study;

std::string usual_row(std::int32_t record) {
    std::string line = record == 7 ? "     7" : "      ";
    line += "ABCDEFGHIJKLMNOPQRSTUV";
    line += "  3  1901";
    line += std::string(89, 'x');
    line += "  0.123  -1.250 12.000 -0.001   0.5009999.999";
    return line;
}

// A byte of an edit: mostly characters a field may hold or that break it.
char edit_character(std::uint8_t b) {
    constexpr std::string_view kAlphabet = " 0123456789.-+,\t\r*eE";
    return b < 0xc0 ? kAlphabet[b % kAlphabet.size()] : static_cast<char>(b);
}

// Lines made from edits of the usual row. Per line: a byte whose low three
// bits count the edits; bit 3 cuts the line, bit 4 makes it another
// record's; then a byte for the cut's length when cut, then (column,
// character) pairs, the column mostly among the statistics.
std::string edited_lines(std::string_view data, std::int32_t record) {
    std::string block;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t {
        return at < data.size() ? static_cast<std::uint8_t>(data[at++]) : 0;
    };
    while (at < data.size()) {
        const std::uint8_t shape = next();
        std::string line = usual_row(record);
        if ((shape & 0x10) != 0) line.replace(0, 6, "     8");
        const std::size_t cut = (shape & 0x08) != 0 ? next() % 180 : std::string::npos;
        for (int e = shape & 0x07; e > 0; --e) {
            const std::uint8_t place = next();
            const std::size_t column = place < 0x80 ? app::kRunFileStatisticColumn[0] + place % 45
                                                    : static_cast<std::size_t>(place - 0x80) % 176;
            const char c = edit_character(next());
            if (column < line.size()) {
                line[column] = c;
            } else {
                line.push_back(c);
            }
        }
        if (cut != std::string::npos && cut < line.size()) line.resize(cut);
        block += line;
        block += '\n';
    }
    return block;
}

void check_lines(std::string_view bytes, std::int32_t record) {
    std::string scratch;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::string_view raw = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        // The record scan's columns: the quick reading against the general.
        const std::string_view columns =
            calver::textio::cook_prefix(raw, app::kRecordColumns, scratch);
        std::string cooked;
        require(columns ==
                    calver::textio::detail::cook_prefix_in_full(raw, app::kRecordColumns, cooked),
                "the record scan's columns are cooked alike", raw);
        std::int32_t quick = 0, general = 0;
        const bool quick_reads = app::read_record_number(columns, quick);
        require(quick_reads == calver::textio::parse_integer_columns(columns, app::kRecordColumns,
                                                                     general) &&
                    (!quick_reads || quick == general),
                "the record number reads as the general reading has it", raw);
        study::record_row plain;
        if (!study::read_plain_row(raw, record, plain)) continue;
        app::run_file_fields f;
        const std::string_view line = calver::textio::cook_record(raw, scratch);
        require(app::read_block_line(line, record, f,
                                     app::statistic_reading::thousandths_where_exact) ==
                    app::block_line::row,
                "a line read straight is a row", raw);
        require(f.gpt == plain.gpt && f.mod == plain.mod && f.ifyr == plain.ifyr,
                "the integers read straight are the general reading's", raw);
        for (int s = 0; s < app::kStatistics; ++s) {
            require(f.exact[s] && f.thousandths[s] == plain.thousandths[s],
                    "the thousandths read straight are the general reading's", raw);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::int32_t record = (mode & 0x02) != 0 ? 0 : 7;
    const std::string block = (mode & 0x01) != 0 ? edited_lines(rest, record) : std::string(rest);

    check_lines(block, record);
    study::record_rows_reader straight(true), general(false);
    study::record_rows by_straight, by_general;
    study::read_record_rows(block, record, 1, straight, by_straight);
    study::read_record_rows(block, record, 1, general, by_general);
    require(study::same_reading(by_straight, by_general),
            "the block reads alike straight and in general", block);
    return 0;
}
