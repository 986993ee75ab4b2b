#pragma once
// A record's block of lines in one run file, read line by line into the
// values the interactive program's tables hold, with how the reading ended:
// at the line after the block, at the end of the file, or at a line the
// interactive run fails on. Both ways of taking a block (as a pass over the
// files meets it, or read at its place in the index) read it here, so that the
// study holds a few dozen bytes per line rather than the line.
//
// The interactive run passes every value through its tables as 8-column text
// and reads it back. Values read from a run file as a plain decimal with at
// most three decimals (or with three implied) are a whole number m of
// thousandths; for every m the 8 columns can hold, writing the value and
// reading it back gives the value itself, so those values skip the text. Every
// other value takes the round trip through the field functions themselves.
// The usual row is read straight from its columns (plain_row.hpp); every
// other line takes the general reading.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_state.hpp"
#include "app/statistics.hpp"

namespace calver::study {

// A statistic's value as a whole number of thousandths, which nearly every
// value of a run file is; the few others (more decimals, an exponent, a value
// the tables show as asterisks) stand in their block's `odd` values, and the
// row holds kOddValue plus their place there. Whole thousandths keep a
// record's reduction on integers: their order is that of the values the tables
// hold, and only the values the results take need converting.
inline constexpr std::int32_t kOddValue = std::int32_t{1} << 30;

struct record_row {
    std::int32_t gpt, mod, ifyr;
    std::int32_t thousandths[app::kStatistics];  // or kOddValue + place
};

// The value the tables hold for `code`, a thousandths member of a row whose
// odd values are `odd`.
float table_value_of(std::int32_t code, const std::vector<float>& odd);

struct record_rows {
    enum class end {
        end_of_file,        // the block ran to the end of the file
        next_record,        // the line after the block holds another record (or none)
        illegal_line,       // a line whose fields do not read, or a row cut short
        model_above_limit,  // a line with a model number above the limit
    };
    std::vector<record_row> rows;
    std::vector<float> odd;  // the values that are no whole thousandths
    end how = end::end_of_file;
    std::int64_t fault_line = 0;  // the line of an illegal_line or model_above_limit
    std::string fault_text;       // an illegal line as read (tabs expanded)
    std::int32_t fault_model = 0;
    // The first value the tables cannot show (8 columns of asterisks); its
    // `file` is left 0 for the reader of the block to set.
    app::value_too_wide too_wide;

    // The value the tables hold for statistic `s` of row `row`.
    float value(std::size_t row, int s) const {
        return table_value_of(rows[row].thousandths[s], odd);
    }
};

// Whether two readings of a block hold the same rows, their values bit for
// bit, and ended alike (the same way, line, text, model and first value too
// wide).
bool same_reading(const record_rows& a, const record_rows& b);

class record_rows_reader {
  public:
    // `plain_rows`: the usual rows are read straight from their columns;
    // false takes every line through the general reading (to check the other).
    explicit record_rows_reader(bool plain_rows = true) : plain_rows_(plain_rows) {}

    // A block of `record` whose first line is line `start_line`, read into `out`.
    void start(std::int32_t record, std::int64_t start_line, record_rows& out);
    // The next line (raw, without its line feed); false once the reading has
    // ended and no more lines are wanted.
    bool line(std::string_view raw);
    bool reading() const { return out_ != nullptr; }
    // The file ended while the block was being read.
    void end_of_file();

  private:
    bool general_line(std::string_view raw, std::int64_t number);

    bool plain_rows_ = true;
    record_rows* out_ = nullptr;
    std::int32_t record_ = 0;
    std::int64_t line_number_ = 0;
    std::string scratch_;
};

// Reads the bytes of a block (its lines and the line that ends it, each
// followed by a line feed; the file's last line may lack it).
void read_record_rows(std::string_view bytes, std::int32_t record, std::int64_t start_line,
                      record_rows_reader& parser, record_rows& out);

}  // namespace calver::study
