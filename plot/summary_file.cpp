#include "plot/summary_file.hpp"

#include <fstream>
#include <istream>

#include "plot/input_file.hpp"
#include "plot/value_field.hpp"

namespace calver::plot {
namespace {

constexpr std::size_t kYearWidth = 6;
constexpr std::size_t kValueWidth = 8;
constexpr std::array<const char*, 3> kParts = {"MD", "05", "95"};

std::string right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The column heading of value field k of a model line (0 to 17).
std::string heading(std::size_t k) {
    return std::string(app::kStatisticNames[k / 3]) + kParts[k % 3];
}

std::vector<float>& column(model_series& models, std::size_t k) {
    statistic_series& s = models.statistics[k / 3];
    return k % 3 == 0 ? s.median : k % 3 == 1 ? s.p05 : s.p95;
}

// The next line without its LF and a CR before it; false at the end.
bool next_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace

std::string summary_header() {
    std::string header = right("MOD", kYearWidth);
    for (std::size_t k = 0; k < 3 * kStatistics; ++k)
        header += right(heading(k), kValueWidth);
    return header;
}

summary_file read_summary_file(const std::string& path) {
    std::ifstream in = open_input_file(path, "summary file");
    return read_summary(in, path);
}

summary_file read_summary(std::istream& in, const std::string& name) {
    std::string line;
    if (!next_line(in, line))
        throw input_error(
            located(name, 1, "the file is empty; a summary file starts with its header"));
    if (line != summary_header()) {
        throw input_error(
            located(name, 1, "not the header of a summary file (\"   MOD  CRSQMD  CRSQ05 ...\")"));
    }

    summary_file result;
    model_series& models = result.models;
    long number = 1;
    long empty_from = 0;  // the first of the empty lines seen last, 0 when none
    while (next_line(in, line)) {
        ++number;
        if (line.empty()) {
            if (empty_from == 0) empty_from = number;
            continue;
        }
        if (empty_from != 0) {
            throw input_error(located(name, empty_from, "an empty line between model lines"));
        }
        if (line.size() != kSummaryLineWidth) {
            throw input_error(located(name, number,
                                      "a model line has " + std::to_string(kSummaryLineWidth) +
                                          " characters, this one has " +
                                          std::to_string(line.size())));
        }
        int year = 0;
        std::string_view year_field = std::string_view(line).substr(0, kYearWidth);
        if (!read_whole_number(year_field, year)) {
            throw input_error(located(name, number,
                                      "the first year (columns 1-6) is not a whole number: \"" +
                                          std::string(year_field) + "\""));
        }
        models.first_years.push_back(year);
        for (std::size_t k = 0; k < 3 * kStatistics; ++k) {
            const std::size_t at = kYearWidth + kValueWidth * k;
            std::string_view field = std::string_view(line).substr(at, kValueWidth);
            value_field value = read_value(field);
            const std::string where = heading(k) + " (columns " + std::to_string(at + 1) + "-" +
                                      std::to_string(at + kValueWidth) + ")";
            if (value.status == value_status::not_a_value) {
                throw input_error(located(
                    name, number, where + " is not a number: \"" + std::string(field) + "\""));
            }
            if (value.status == value_status::too_wide) {
                result.notes.push_back(
                    located(name, number, where + " did not fit its columns; left out"));
            }
            column(models, k).push_back(value.value);
        }
    }
    if (in.bad()) throw input_error(located(name, number + 1, "cannot read it"));
    if (models.first_years.empty()) {
        throw input_error(located(name, 2, "no model line after the header"));
    }
    return result;
}

}  // namespace calver::plot
