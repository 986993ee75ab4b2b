#pragma once
// Records of a CSV file as RFC 4180 describes them: fields separated by
// commas, records ended by CR LF (a lone LF is taken too), a field in double
// quotes may hold commas, line ends and doubled quotes.

#include <iosfwd>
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
    // input_error for a quote that is not closed, a character after a
    // closing quote other than a comma or line end, and a quote inside a field
    // that does not start with one.
    bool next(csv_record& record);

  private:
    int get();
    int peek();

    std::istream& in_;
    std::string name_;
    long line_ = 1;
};

// A CSV file whose first record names its columns, as calver_study writes
// them (opened with open_input_file): the header read and each needed column
// found by name.

// Reads the header into `header` (a byte order mark a spreadsheet put first
// is dropped) and returns where each of `names` stands in it. Throws
// input_error, naming `name` and the line, for an empty file and for a
// column that is missing.
std::vector<std::size_t> header_columns(csv_reader& reader, const std::vector<const char*>& names,
                                        const std::string& name, csv_record& header);

// The next row of `width` fields, blank lines skipped; false at the end.
// Throws input_error for a row with another field count.
bool next_row(csv_reader& reader, csv_record& record, std::size_t width, const std::string& name);

}  // namespace calver::plot
