#pragma once
// Statements: one layout applied to a list of values (output) or of targets
// (input), producing or consuming one or more records of a unit.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "textio/layout.hpp"
#include "textio/run_context.hpp"
#include "textio/text_buffer.hpp"
#include "textio/units.hpp"

namespace calver::textio {

// One output statement. Values may be handed over in several portions; the
// record ends only at finish().
class output_statement {
  public:
    output_statement(run_context& run, int unit, const layout& format);
    output_statement(const output_statement&) = delete;
    output_statement& operator=(const output_statement&) = delete;

    output_statement& operator<<(std::int32_t value);
    output_statement& operator<<(float value);
    output_statement& operator<<(std::string_view text);
    template <int N>
    output_statement& operator<<(const text_buffer<N>& text) {
        return *this << text.view();
    }
    void put(const float* values, int count);
    void put(const std::int32_t* values, int count);

    // Carries out the control items up to the next data field or the end of the
    // layout, then ends the record and the statement.
    void finish();

  private:
    const layout_item& next_field();
    void control(const layout_item& item);
    void place(const char* chars, std::size_t size);
    char* place_blank(std::size_t size);  // reserves `size` columns at the position
    void end_record();

    run_context& run_;
    int unit_;
    const std::vector<layout_item>& items_;
    std::size_t item_ = 0;
    int repeat_left_ = 0;
    std::string record_;  // its size is the extent
    std::size_t position_ = 0;
    bool no_line_end_ = false;
};

template <class... Values>
void write_layout(run_context& run, int unit, const layout& format, const Values&... values) {
    output_statement statement(run, unit, format);
    if constexpr (sizeof...(values) > 0) (statement << ... << values);
    statement.finish();
}

// One input statement, from a unit or from a text (an internal record).
class input_statement {
  public:
    input_statement(run_context& run, int unit, const layout& format, bool end_of_file_exit);
    // `unit` names the statement in a failure: the pseudo unit of an internal
    // record, or the unit a caller read the record from itself.
    input_statement(std::string_view internal_record, const layout& format,
                    int unit = internal_unit);
    input_statement(const input_statement&) = delete;
    input_statement& operator=(const input_statement&) = delete;

    // Each returns false once the end of file was met (end-of-file exit taken);
    // the remaining targets are then left alone.
    bool read(std::int32_t& target);
    bool read(float& target);
    bool read(text_ref target);
    template <int N>
    bool read(text_buffer<N>& target) {
        return read(target.ref());
    }
    bool finish();

  private:
    bool next_record();
    bool next_field(const layout_item*& field);
    std::string_view take(int width, bool numeric);

    run_context* run_;  // null for an internal record
    int unit_;
    const std::vector<layout_item>& items_;
    bool end_of_file_exit_;
    bool at_end_ = false;
    bool started_ = false;
    std::string_view record_;
    std::size_t position_ = 0;
    std::size_t item_ = 0;
    int repeat_left_ = 0;
};

// Reads one statement's targets; returns false when the end of file was met and
// `end_of_file_exit` asked for it to be reported.
template <class... Targets>
bool read_layout(run_context& run, int unit, const layout& format, bool end_of_file_exit,
                 Targets&&... targets) {
    input_statement statement(run, unit, format, end_of_file_exit);
    (statement.read(targets) && ...);
    return statement.finish();
}

// Reads targets from `text`, the statement's one and only record.
template <class... Targets>
void read_layout_internal(std::string_view text, const layout& format, Targets&&... targets) {
    input_statement statement(text, format);
    (statement.read(targets) && ...);
    statement.finish();
}

// Reads targets from `record`, which the caller read from `unit` itself: the
// statement of a layout applied to that one record, its failures named by
// the unit. For the rare record that a fixed-column reading cannot take.
template <class... Targets>
void read_layout_record(std::string_view record, int unit, const layout& format,
                        Targets&&... targets) {
    input_statement statement(record, format, unit);
    (statement.read(targets) && ...);
    statement.finish();
}

// Free-form read of one integer (the record number typed on the console).
void read_free_integer(run_context& run, int unit, std::int32_t& target);

}  // namespace calver::textio
