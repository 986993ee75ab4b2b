#pragma once
// Records of a CSV file as RFC 4180 describes them: fields separated by
// commas, records ended by CR LF (a lone LF is taken too), a field in double
// quotes may hold commas, line ends and doubled quotes.

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

namespace calver::plot {

struct csv_record {
    long line = 0;  // the line the record starts on, from 1
    std::vector<std::string> fields;
};

class csv_reader {
  public:
    // `name` is used in messages only.
    csv_reader(std::istream& in, std::string name);

    // The next record; false at the end of the input. A last record without a
    // line end is taken, an empty last line is not a record. Throws
    // a plot_failure for a quote that is not closed, a character after a
    // closing quote other than a comma or line end, and a quote inside a field
    // that does not start with one.
    bool next(csv_record& record);

    const std::string& name() const { return name_; }
    // The input could not be read to its end.
    bool failed() const;

  private:
    int get();
    int peek();

    std::istream& in_;
    std::string name_;
    long line_ = 1;
};

// A CSV file whose first record names its columns, as calver_study writes
// them (opened with open_input_file), read row by row: the two study files'
// readers share the header's checks and the rows' field count through it.
class csv_table {
  public:
    // Reads the header (a byte order mark a spreadsheet put first is dropped)
    // and finds each of `columns` in it. Throws a plot_failure, naming `name` and
    // the line, for an empty file and for a column that is missing.
    csv_table(std::istream& in, const std::string& name, std::span<const char* const> columns);

    // The header's fields, the optional columns among them too.
    const std::vector<std::string>& header() const { return header_.fields; }

    // The field of `row` under the needed column `c` (its place in `columns`).
    const std::string& field(const csv_record& row, std::size_t c) const {
        return row.fields[at_[c]];
    }

    // The next row, as many fields as the header, blank lines skipped; false
    // at the end. Throws a plot_failure for a row with another field count and
    // for an input that could not be read to its end.
    bool next_row(csv_record& row);

  private:
    csv_reader reader_;
    csv_record header_;
    std::vector<std::size_t> at_;
};

}  // namespace calver::plot
