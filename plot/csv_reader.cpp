#include "plot/csv_reader.hpp"

#include <istream>
#include <utility>

#include "plot/series.hpp"

namespace calver::plot {

csv_reader::csv_reader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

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
    if (peek() == kEnd) return false;
    for (;;) {  // one field a turn
        std::string field;
        int c = 0;
        if (peek() == '"') {
            get();
            const long opened = line_;
            for (;;) {
                c = get();
                if (c == kEnd) {
                    throw input_error(located(name_, opened, "a quoted field is not closed"));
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
                throw input_error(located(name_, line_,
                                          "a closing quote is followed by more than a comma or "
                                          "the line end"));
            }
        } else {
            for (;;) {
                c = get();
                if (c == ',' || c == '\n' || c == kEnd) break;
                if (c == '\r' && peek() == '\n') {
                    c = get();
                    break;
                }
                if (c == '"') {
                    throw input_error(
                        located(name_, line_, "a quote inside a field that is not quoted"));
                }
                field.push_back(static_cast<char>(c));
            }
        }
        record.fields.push_back(std::move(field));
        if (c != ',') return true;
    }
}

}  // namespace calver::plot
