/*
 * Reads a study's summary from CSV into rows and stops with bad_input at the first field or row it
 * cannot accept. The path overload opens the file and hands the stream to the other one, which
 * finds the optional place columns in the header and then loops over the records. For each record
 * a row_reader converts single fields and read_row puts them together and checks the model
 * position. Oddities that do not stop the reading are collected as notes in the table.
 */
#include "plot/study_csv.hpp"

#include <array>
#include <fstream>
#include <istream>
#include <limits>
#include <map>
#include <tuple>

#include "plot/csv_reader.hpp"
#include "plot/input_file.hpp"
#include "plot/value_field.hpp"
#include "study/folder/folder_layout.hpp"

namespace calver::plot {
namespace {

// The columns as calver_study writes them.
using column = study::summary_column;
constexpr const auto& kColumnNames = study::kSummaryColumns;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Where the records' places stand: the lon and lat columns, or the width.
struct place_columns {
    std::size_t lon, lat;
};
// An index equal to the header's size means the column is absent. With nine columns and lon at 7
// but no lat, the result is {7, 9}.
place_columns find_places(const std::vector<std::string>& header) {
    place_columns at{header.size(), header.size()};
    for (std::size_t k = 0; k < header.size(); ++k) {
        if (header[k] == study::kPlaceColumns[0]) at.lon = k;
        if (header[k] == study::kPlaceColumns[1]) at.lat = k;
    }
    return at;
}

// The reading of one row's fields, each refused naming the file and line.
class row_reader {
  public:
    // Keeps references only, so a reader must not outlive the record it was built on; the reading
    // loop makes a new one for each row.
    row_reader(csv_table& csv, const csv_record& record, const std::string& name)
        : csv_(csv), record_(record), name_(name) {}

    const std::string& field(column c) const { return csv_.field(record_, c); }

    int whole(column c) const {
        int number = 0;
        if (!read_whole_number(field(c), number)) {
            throw bad_input(located(
                name_, record_.line,
                std::string(kColumnNames[c]) + " is not a whole number: " + quoted(field(c))));
        }
        return number;
    }

    // A value as the summary printed it; NaN where it printed none.
    float value(column c, std::vector<std::string>& notes) const {
        // An empty field is a missing value, not an error, and has to be caught before read_value
        // sees it.
        if (field(c).empty()) return std::numeric_limits<float>::quiet_NaN();
        const value_field v = read_value(field(c));
        if (v.status == value_status::not_a_value) {
            throw bad_input(
                located(name_, record_.line,
                        std::string(kColumnNames[c]) + " is not a number: " + quoted(field(c))));
        }
        // Unlike text that is no number, this costs only a note and the row is kept.
        if (v.status == value_status::too_wide) {
            notes.push_back(
                located(name_, record_.line,
                        std::string(kColumnNames[c]) + " did not fit its columns; left out"));
        }
        return v.value;
    }

    // The field in column `k`, which the header names but the readers do
    // not need.
    const std::string& extra(std::size_t k) const { return record_.fields[k]; }

  private:
    csv_table& csv_;
    const csv_record& record_;
    const std::string& name_;
};

study_row read_row(const row_reader& reader, long line, const std::string& name,
                   const place_columns* places, std::vector<std::string>& notes) {
    study_row row;
    row.line = line;
    row.record = reader.whole(study::kSummaryRecord);
    row.model = reader.whole(study::kSummaryModel);
    // Zero and negative positions are refused here, which lets later code use 0 for "no model".
    if (row.model < 1) {
        throw bad_input(
            located(name, line,
                    "model positions count from 1: " + quoted(reader.field(study::kSummaryModel))));
    }
    row.first_year = reader.whole(study::kSummaryFirstYear);
    row.statistic = statistic_in_field(reader.field(study::kSummaryStatistic), name, line);
    row.median = reader.value(study::kSummaryMedian, notes);
    row.p05 = reader.value(study::kSummaryP05, notes);
    row.p95 = reader.value(study::kSummaryP95, notes);
    // Null when the study has no coordinates; the row then keeps its default place of 0, 0, which
    // means nothing unless has_coordinates is set.
    if (places != nullptr) {
        const place_degrees at =
            read_place(reader.extra(places->lon), reader.extra(places->lat), name, line);
        row.lon = at.lon;
        row.lat = at.lat;
        row.lon_given = at.lon_given;
    }
    return row;
}

}  // namespace

study_table read_study_csv(const std::string& path) {
    std::ifstream in = open_input_file(path, "CSV file");
    return read_study_csv(in, path);
}

study_table read_study_csv(std::istream& in, const std::string& name) {
    csv_table csv(in, name, kColumnNames);
    const place_columns places = find_places(csv.header());
    study_table table;
    // Optional: the records' places, in a study with coordinates.
    table.has_coordinates = places.lon < csv.header().size() && places.lat < csv.header().size();
    std::map<std::tuple<int, int, int>, long> seen;  // (record, model, statistic) -> line
    csv_record record;
    while (csv.next_row(record)) {
        const long line = record.line;
        const row_reader reader(csv, record, name);
        const study_row row =
            read_row(reader, line, name, table.has_coordinates ? &places : nullptr, table.notes);
        auto [earlier, fresh] =
            seen.emplace(std::make_tuple(row.record, row.model, row.statistic), line);
        if (!fresh) {
            throw bad_input(located(
                name, line,
                "record " + std::to_string(row.record) + ", model " + std::to_string(row.model) +
                    ", " + reader.field(study::kSummaryStatistic) + " again (first on line " +
                    std::to_string(earlier->second) + ")"));
        }
        // Past the check above, record, model and statistic together identify one row, so a lookup
        // by all three has at most one answer.
        table.rows.push_back(row);
    }
    if (table.rows.empty()) {
        throw bad_input(located(name, 2, "no row after the header"));
    }
    return table;
}

}  // namespace calver::plot
