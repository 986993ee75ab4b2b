#include "plot/study_places.hpp"

#include <array>
#include <cstdlib>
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

double degrees(const std::string& text, const std::string& name, long line, const char* what,
               double low, double high) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !(value >= low) || !(value <= high)) {
        throw input_error(located(
            name, line,
            std::string(what) + " is not a number from " + std::to_string(static_cast<int>(low)) +
                " to " + std::to_string(static_cast<int>(high)) + ": \"" + text + "\""));
    }
    return value;
}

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
            throw input_error(located(
                path, row.line, "record is not a whole number: \"" + csv.field(row, 0) + "\""));
        }
        if (!seen.insert(place.record).second) {
            throw input_error(
                located(path, row.line, "record " + std::to_string(place.record) + " again"));
        }
        place.lon_given = degrees(csv.field(row, 1), path, row.line, "lon", -180.0, 360.0);
        place.lat = degrees(csv.field(row, 2), path, row.line, "lat", -90.0, 90.0);
        place.lon = place.lon_given > 180.0 ? place.lon_given - 360.0 : place.lon_given;
        places.push_back(place);
    }
    return places;
}

}  // namespace calver::plot
