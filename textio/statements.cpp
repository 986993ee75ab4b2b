/*
 * Carries out formatted READ and WRITE statements by walking a layout's items in step with the
 * values. Each value or target asks next_field() for its data field, which carries out the tabs,
 * skips, texts and record ends on the way and starts the layout again when it runs out. item_,
 * repeat_left_ and position_ keep the place between calls, and record_ holds the current record.
 * finish() must come last: on output it writes the record still being built, on input it passes
 * the record ends left in the layout. read_free_integer() works without a layout.
 */
#include "textio/statements.hpp"

#include <cstring>
#include <stdexcept>

#include "textio/fields.hpp"
#include "textio/free_integer.hpp"
#include "textio/real_field.hpp"
#include "textio/run_end.hpp"

namespace calver::textio {
namespace {

// A value of the wrong kind is a mistake in the program, not in the data, so it is a logic_error
// that handlers of run_failure do not catch.
[[noreturn]] void mismatch(const layout_item& field, const char* value_kind) {
    (void)field;
    throw std::logic_error(std::string("layout field does not take a ") + value_kind + " value");
}

bool has_data_field(const std::vector<layout_item>& items) {
    for (const auto& item : items)
        if (item.is_data_field()) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- output

output_statement::output_statement(run_context& run, int unit, const layout& format)
    : run_(run), unit_(unit), items_(format.items()) {
    record_.reserve(256);
}

void output_statement::control(const layout_item& item) {
    switch (item.kind) {
        case item_kind::column_tab:
            // Columns count from 1 and position_ from 0. A tab may go back to the left, and what
            // is placed next then overwrites the characters there.
            position_ = static_cast<std::size_t>(item.column - 1);
            break;
        case item_kind::skip:
            position_ += static_cast<std::size_t>(item.column);
            break;
        case item_kind::quoted_text:
            place(item.text.data(), item.text.size());
            break;
        case item_kind::record_end:
            end_record();
            break;
        case item_kind::no_line_end:
            no_line_end_ = true;
            break;
        default:
            break;
    }
}

// Reserves size columns at the position and moves past them. Only columns added to the record are
// blank: after a tab to the left the old characters are still there, so the caller must fill every
// column. The pointer holds until the record next grows.
char* output_statement::place_blank(std::size_t size) {
    // Columns between the extent and the position become blanks only now that a
    // character is written beyond them; trailing tabs and skips add nothing.
    if (position_ + size > record_.size()) record_.resize(position_ + size, ' ');
    char* at = record_.data() + position_;
    position_ += size;
    return at;
}

void output_statement::place(const char* chars, std::size_t size) {
    char* at = place_blank(size);
    if (size > 0) std::memcpy(at, chars, size);
}

void output_statement::end_record() {
    write_record(run_, unit_, record_, !no_line_end_);
    record_.clear();
    position_ = 0;
}

// A used-up layout is started again only when another value arrives: with two data fields, the
// third value ends the record and takes the first field again. Values that fit exactly therefore
// leave no empty record behind. A layout without data fields would go round for ever, hence the
// check before the record is written.
const layout_item& output_statement::next_field() {
    bool reverted = false;
    for (;;) {
        if (item_ == items_.size()) {
            if (reverted || !has_data_field(items_)) {
                throw std::logic_error("layout has no data field for a value");
            }
            end_record();
            item_ = 0;
            reverted = true;
            continue;
        }
        const layout_item& item = items_[item_];
        if (item.is_data_field()) {
            // With a repeat of 3 the count goes 2, 1, 0 over three values, and only the third
            // moves on to the next item. A repeat must be at least 1, since a count starting at 0
            // would step past zero.
            if (repeat_left_ == 0) repeat_left_ = item.repeat;
            if (--repeat_left_ == 0) ++item_;
            return item;
        }
        control(item);
        ++item_;
    }
}

output_statement& output_statement::operator<<(std::int32_t value) {
    const layout_item& field = next_field();
    if (field.kind != item_kind::integer_field) mismatch(field, "integer");
    format_integer(value, field.width, place_blank(static_cast<std::size_t>(field.width)));
    return *this;
}

output_statement& output_statement::operator<<(float value) {
    const layout_item& field = next_field();
    if (field.kind != item_kind::real_field) mismatch(field, "real");
    format_real(value, field.width, field.decimals,
                place_blank(static_cast<std::size_t>(field.width)));
    return *this;
}

output_statement& output_statement::operator<<(std::string_view text) {
    const layout_item& field = next_field();
    if (field.kind != item_kind::text_field) mismatch(field, "text");
    // A width of 0 stands for the text's own length. In a width of 5, "ab" becomes three blanks
    // and "ab", while "abcdefg" is cut to "abcde".
    std::size_t width = field.width == 0 ? text.size() : static_cast<std::size_t>(field.width);
    char* at = place_blank(width);
    if (text.empty()) {
        std::memset(at, ' ', width);
    } else if (width <= text.size()) {
        std::memcpy(at, text.data(), width);
    } else {
        std::memset(at, ' ', width - text.size());
        std::memcpy(at + (width - text.size()), text.data(), text.size());
    }
    return *this;
}

void output_statement::put(const float* values, int count) {
    for (int i = 0; i < count; ++i)
        *this << values[i];
}

void output_statement::put(const std::int32_t* values, int count) {
    for (int i = 0; i < count; ++i)
        *this << values[i];
}

// Carries out the control items up to the next unused data field, so a quoted text right after the
// last value is still written but one behind an unused field is not. The final end_record() runs
// even when no value was given, so the statement writes at least one record.
void output_statement::finish() {
    while (repeat_left_ == 0 && item_ < items_.size() && !items_[item_].is_data_field()) {
        control(items_[item_]);
        ++item_;
    }
    end_record();
    end_output_statement(run_, unit_);
}

// ---------------------------------------------------------------- input

input_statement::input_statement(run_context& run, int unit, const layout& format,
                                 bool end_of_file_exit)
    : run_(&run), unit_(unit), items_(format.items()), end_of_file_exit_(end_of_file_exit) {}

// The null run_ marks an internal record, and started_ is set because the record is already there.
// The characters stay the caller's and must outlive the statement; unit only serves to name the
// unit in failures.
input_statement::input_statement(std::string_view internal_record, const layout& format, int unit)
    : run_(nullptr), unit_(unit), items_(format.items()), end_of_file_exit_(false) {
    record_ = internal_record;
    started_ = true;
}

bool input_statement::next_record() {
    position_ = 0;
    if (run_ == nullptr) {
        // An internal record has one record only.
        io_failure(failure_cause::end_of_file, "READ", unit_);
    }
    if (!read_record(*run_, unit_, record_, end_of_file_exit_)) {
        // The end is remembered, so that later reads and finish() return false without asking for
        // another record.
        at_end_ = true;
        return false;
    }
    return true;
}

// The first record is read here, not in the constructor. A false return means the end of the file,
// with the caller's target left as it was.
bool input_statement::next_field(const layout_item*& field) {
    if (!started_) {
        started_ = true;
        if (!next_record()) return false;
    }
    bool reverted = false;
    for (;;) {
        if (item_ == items_.size()) {
            if (reverted || !has_data_field(items_)) {
                throw std::logic_error("layout has no data field for a target");
            }
            if (!next_record()) return false;
            item_ = 0;
            reverted = true;
            continue;
        }
        const layout_item& item = items_[item_];
        if (item.is_data_field()) {
            if (repeat_left_ == 0) repeat_left_ = item.repeat;
            if (--repeat_left_ == 0) ++item_;
            field = &item;
            return true;
        }
        switch (item.kind) {
            case item_kind::column_tab:
                position_ = static_cast<std::size_t>(item.column - 1);
                break;
            case item_kind::skip:
                position_ += static_cast<std::size_t>(item.column);
                break;
            case item_kind::quoted_text:
                position_ += item.text.size();
                break;
            case item_kind::record_end:
                if (!next_record()) return false;
                break;
            default:
                break;
        }
        // take() subtracts position_ from the record's size, which would wrap round if the
        // position lay beyond it. In a record of 10 characters a tab to column 40 stops at
        // position 10, and the next field is empty.
        if (position_ > record_.size()) position_ = record_.size();
        ++item_;
    }
}

// Returns fewer than width characters when the record ends early. With a width of 5 and "12,34567"
// left, a numeric field gives "12" and the next one starts at "34567". Only a comma within the
// width counts; text fields keep theirs.
std::string_view input_statement::take(int width, bool numeric) {
    std::size_t left = record_.size() - position_;
    std::size_t n = static_cast<std::size_t>(width) < left ? static_cast<std::size_t>(width) : left;
    std::string_view field = record_.substr(position_, n);
    if (numeric) {
        // A comma ends a numeric field early; the next field starts after it.
        if (auto comma = field.find(','); comma != std::string_view::npos) {
            position_ += comma + 1;
            return field.substr(0, comma);
        }
    }
    position_ += n;
    return field;
}

bool input_statement::read(std::int32_t& target) {
    const layout_item* field = nullptr;
    if (at_end_ || !next_field(field)) return false;
    if (field->kind != item_kind::integer_field) mismatch(*field, "integer");
    if (!parse_integer_field(take(field->width, true), target))
        io_failure(failure_cause::illegal_character, "READ", unit_);
    return true;
}

bool input_statement::read(float& target) {
    const layout_item* field = nullptr;
    if (at_end_ || !next_field(field)) return false;
    if (field->kind != item_kind::real_field) mismatch(*field, "real");
    if (!parse_real_field(take(field->width, true), field->decimals, target)) {
        io_failure(failure_cause::illegal_character, "READ", unit_);
    }
    return true;
}

bool input_statement::read(text_ref target) {
    const layout_item* field = nullptr;
    if (at_end_ || !next_field(field)) return false;
    if (field->kind != item_kind::text_field) mismatch(*field, "text");
    int width = field->width == 0 ? target.length : field->width;
    std::string_view taken = take(width, false);
    // With a width of 10, a target of 4 and only "abcdefgh" left in the record, 6 characters are
    // skipped, and "gh" followed by two blanks is stored.
    if (width > target.length) {
        // The rightmost target-length characters of the blank-padded field.
        std::size_t skip = static_cast<std::size_t>(width - target.length);
        taken = skip < taken.size() ? taken.substr(skip) : std::string_view{};
        if (taken.size() > static_cast<std::size_t>(target.length)) {
            taken = taken.substr(0, static_cast<std::size_t>(target.length));
        }
    }
    int n = static_cast<int>(taken.size());
    if (n > 0) std::memcpy(target.chars, taken.data(), taken.size());
    // used counts the leading characters that may not be blank; those after it must be blank
    // already. If it was 10 and 4 characters arrive, only the 6 behind them are cleared. Without
    // used the whole rest of the target is cleared.
    int dirty = target.used != nullptr ? *target.used : target.length;
    if (dirty > n) std::memset(target.chars + n, ' ', static_cast<std::size_t>(dirty - n));
    if (target.used != nullptr) *target.used = n;
    return true;
}

// A statement without targets still reads one record. Of the remaining control items only record
// ends matter, as each one passes over a further record; tabs and skips have no field left to
// place.
bool input_statement::finish() {
    if (at_end_) return false;
    if (!started_) {
        started_ = true;
        if (!next_record()) return false;
    }
    while (repeat_left_ == 0 && item_ < items_.size() && !items_[item_].is_data_field()) {
        if (items_[item_].kind == item_kind::record_end && !next_record()) return false;
        ++item_;
    }
    return true;
}

// ---------------------------------------------------------------- free form

void read_free_integer(run_context& run, int unit, std::int32_t& target) {
    std::string_view record;
    for (;;) {
        // The result is not tested because false asks for a failure at the end of the file, which
        // is what ends the loop when only blank records remain.
        read_record(run, unit, record, false);  // empty lines are passed over
        switch (parse_free_integer(record, target)) {
            case free_integer_scan::value:
            case free_integer_scan::keep_target:
                return;
            case free_integer_scan::illegal:
                // io_failure() does not return, so this case cannot run on into the next.
                io_failure(failure_cause::illegal_character, "READ", unit);
            case free_integer_scan::blank_record:
                break;
        }
    }
}

}  // namespace calver::textio
