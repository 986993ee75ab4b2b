/*
 * Splits a stream into CSV records and holds them to the width of a header. csv_reader works one
 * character at a time with one of lookahead, counting lines as it goes. csv_table drives it: its
 * constructor consumes the header record and next_row hands out the rows after it, once each and
 * in stream order. Malformed input is thrown as bad_input with the name and a line.
 */
#include "plot/csv_reader.hpp"

#include <istream>
#include <utility>

#include "plot/series.hpp"

namespace calver::plot {

csv_reader::csv_reader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

// Line ends are counted here alone, so every character must be consumed through get for line_ to
// stay right; peek leaves the count as it is.
int csv_reader::get() {
    int c = in_.get();
    if (c == '\n') ++line_;
    return c;
}

int csv_reader::peek() {
    return in_.peek();
}

bool csv_reader::next(csv_record& record) {
    constexpr int kEnd = std::char_traits<char>::eof();
    record.line = line_;
    record.fields.clear();
    // Tested before the first field only: input ending in "a," still gives two fields, "a" and an
    // empty one.
    if (peek() == kEnd) return false;
    for (;;) {  // one field a turn
        std::string field;
        int c = 0;
        if (peek() == '"') {
            get();
            // Kept because line_ moves on with each line end inside the quotes.
            const long opened = line_;
            for (;;) {
                c = get();
                if (c == kEnd) {
                    throw bad_input(located(name_, opened, "a quoted field is not closed"));
                }
                if (c == '"') {
                    if (peek() != '"') break;
                    get();  // a doubled quote stands for one
                }
                field.push_back(static_cast<char>(c));
            }
            c = get();
            if (c == '\r' && peek() == '\n') c = get();
            if (c != ',' && c != '\n' && c != kEnd) {
                throw bad_input(located(name_, line_,
                                        "a closing quote is followed by more than a comma or "
                                        "the line end"));
            }
        } else {
            for (;;) {
                c = get();
                if (c == ',' || c == '\n' || c == kEnd) break;
                // A CR without an LF after it stays in the field as an ordinary character.
                if (c == '\r' && peek() == '\n') {
                    c = get();
                    break;
                }
                if (c == '"') {
                    throw bad_input(
                        located(name_, line_, "a quote inside a field that is not quoted"));
                }
                field.push_back(static_cast<char>(c));
            }
        }
        record.fields.push_back(std::move(field));
        if (c != ',') return true;
    }
}

bool csv_reader::failed() const {
    // Reaching the end sets the eof and fail bits too, so only the bad bit tells a read error.
    return in_.bad();
}

csv_table::csv_table(std::istream& in, const std::string& name,
                     std::span<const char* const> columns)
    : reader_(in, name) {
    if (!reader_.next(header_)) {
        throw bad_input(
            located(reader_.name(), 1, "the file is empty; the header line was expected"));
    }
    // A spreadsheet that saved the file may have put a byte order mark first.
    const std::string kByteOrderMark = "\xEF\xBB\xBF";
    std::string& first = header_.fields[0];
    if (first.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        first.erase(0, kByteOrderMark.size());
    }
    std::string needed;
    for (const char* column : columns) {
        if (!needed.empty()) needed += ',';
        needed += column;
    }
    const std::size_t width = header_.fields.size();
    for (const char* column : columns) {
        // The first match wins where the header repeats a name; at_ follows the order of
        // `columns`, which field() relies on.
        std::size_t k = 0;
        while (k < width && header_.fields[k] != column)
            ++k;
        if (k == width) {
            throw bad_input(located(reader_.name(), header_.line,
                                    std::string("the header has no column \"") + column +
                                        "\" (needed: " + needed + ")"));
        }
        at_.push_back(k);
    }
}

bool csv_table::next_row(csv_record& row) {
    const std::size_t width = header_.fields.size();
    while (reader_.next(row)) {
        // An empty line parses as one empty field, so a one-column table loses its empty values
        // here.
        if (row.fields.size() == 1 && row.fields[0].empty()) continue;  // a blank line
        if (row.fields.size() != width) {
            throw bad_input(located(reader_.name(), row.line,
                                    std::to_string(row.fields.size()) + " fields; the header has " +
                                        std::to_string(width)));
        }
        return true;
    }
    // next returns false for a read error as well as for the end.
    if (reader_.failed()) throw bad_input(located(reader_.name(), 0, "cannot read it"));
    return false;
}

}  // namespace calver::plot
