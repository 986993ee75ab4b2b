#include "plot/study_csv.hpp"

#include <array>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <limits>
#include <map>
#include <tuple>

#include "plot/csv_reader.hpp"
#include "plot/input_file.hpp"
#include "plot/value_field.hpp"
#include "study/folder_layout.hpp"

namespace calver::plot {
namespace {

// The columns as calver_study writes them.
using column = study::summary_column;
constexpr const auto& kColumnNames = study::kSummaryColumns;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

study_table read_study_csv(const std::string& path) {
    std::ifstream in = open_input_file(path, "CSV file");
    return read_study_csv(in, path);
}

study_table read_study_csv(std::istream& in, const std::string& name) {
    csv_table csv(in, name, kColumnNames);
    const std::vector<std::string>& header = csv.header();
    const std::size_t width = header.size();
    csv_record record;

    study_table table;
    // Optional: the records' places, in a study with coordinates.
    std::size_t lon_at = width, lat_at = width;
    const char* const lon = study::kPlaceColumns[0];
    const char* const lat = study::kPlaceColumns[1];
    for (std::size_t k = 0; k < width; ++k) {
        if (header[k] == lon) lon_at = k;
        if (header[k] == lat) lat_at = k;
    }
    table.has_coordinates = lon_at < width && lat_at < width;
    std::map<std::tuple<int, int, int>, long> seen;  // (record, model, statistic) -> line
    while (csv.next_row(record)) {
        const long line = record.line;
        auto field = [&](column c) -> const std::string& { return csv.field(record, c); };
        auto whole = [&](column c) {
            int number = 0;
            if (!read_whole_number(field(c), number)) {
                throw input_error(located(
                    name, line,
                    std::string(kColumnNames[c]) + " is not a whole number: " + quoted(field(c))));
            }
            return number;
        };
        study_row row;
        row.line = line;
        row.record = whole(study::kSummaryRecord);
        row.model = whole(study::kSummaryModel);
        if (row.model < 1) {
            throw input_error(
                located(name, line,
                        "model positions count from 1: " + quoted(field(study::kSummaryModel))));
        }
        row.first_year = whole(study::kSummaryFirstYear);
        row.statistic = statistic_in_field(field(study::kSummaryStatistic), name, line);
        for (column c : {study::kSummaryMedian, study::kSummaryP05, study::kSummaryP95}) {
            float value = std::numeric_limits<float>::quiet_NaN();
            if (!field(c).empty()) {
                value_field v = read_value(field(c));
                if (v.status == value_status::not_a_value) {
                    throw input_error(located(
                        name, line,
                        std::string(kColumnNames[c]) + " is not a number: " + quoted(field(c))));
                }
                if (v.status == value_status::too_wide) {
                    table.notes.push_back(located(
                        name, line,
                        std::string(kColumnNames[c]) + " did not fit its columns; left out"));
                }
                value = v.value;
            }
            (c == study::kSummaryMedian ? row.median
             : c == study::kSummaryP05  ? row.p05
                                        : row.p95) = value;
        }
        if (table.has_coordinates) {
            auto place = [&](std::size_t k, const char* what, double low, double high) {
                const std::string& text = record.fields[k];
                char* end = nullptr;
                const double value = std::strtod(text.c_str(), &end);
                if (text.empty() || end != text.c_str() + text.size() || !(value >= low) ||
                    !(value <= high)) {
                    throw input_error(located(name, line,
                                              std::string(what) + " is not a number from " +
                                                  std::to_string(static_cast<int>(low)) + " to " +
                                                  std::to_string(static_cast<int>(high)) + ": " +
                                                  quoted(text)));
                }
                return value;
            };
            row.lon = place(lon_at, lon, -180.0, 360.0);
            row.lat = place(lat_at, lat, -90.0, 90.0);
            if (row.lon > 180.0) row.lon -= 360.0;
        }
        auto [earlier, fresh] =
            seen.emplace(std::make_tuple(row.record, row.model, row.statistic), line);
        if (!fresh) {
            throw input_error(
                located(name, line,
                        "record " + std::to_string(row.record) + ", model " +
                            std::to_string(row.model) + ", " + field(study::kSummaryStatistic) +
                            " again (first on line " + std::to_string(earlier->second) + ")"));
        }
        table.rows.push_back(row);
    }
    if (table.rows.empty()) {
        throw input_error(located(name, 2, "no row after the header"));
    }
    return table;
}

}  // namespace calver::plot
