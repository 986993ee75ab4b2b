/*
 * Reads a study's records and their positions from a CSV into a list in file order, stopping with
 * an error naming the row at the first number or place that does not hold.
 */
#include "plot/study_places.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "plot/csv_reader.hpp"
#include "plot/input_file.hpp"
#include "plot/series.hpp"
#include "plot/value_field.hpp"

namespace calver::plot {
namespace {

constexpr std::array<const char*, 3> kColumns = {"record", "lon", "lat"};

}  // namespace

std::vector<study_place> read_study_places(const std::string& path) {
    std::vector<study_place> places;
    if (!std::filesystem::exists(path)) return places;
    std::ifstream in = open_input_file(path, "CSV file");
    csv_table csv(in, path, kColumns);
    std::set<int> seen;
    csv_record row;
    while (csv.next_row(row)) {
        study_place place;
        if (!read_whole_number(csv.field(row, 0), place.record)) {
            throw bad_input(located(path, row.line,
                                    "record is not a whole number: \"" + csv.field(row, 0) + "\""));
        }
        // The set holds parsed numbers, not their text, so "7" and "007" count as the same record.
        if (!seen.insert(place.record).second) {
            throw bad_input(
                located(path, row.line, "record " + std::to_string(place.record) + " again"));
        }
        const place_degrees at = read_place(csv.field(row, 1), csv.field(row, 2), path, row.line);
        // Both longitudes are kept: a field of 190 gives lon -170 and lon_given 190.
        place.lon = at.lon;
        place.lat = at.lat;
        place.lon_given = at.lon_given;
        places.push_back(place);
    }
    return places;
}

}  // namespace calver::plot
