/*
 * Turns fixed-column model lines into parallel series, where one index stands for the same line in
 * the years and in every statistic's values. Each line passes a width check, is split by column,
 * and then has its year and values converted and appended. Text that does not convert ends the
 * reading with an error naming the line, while a field of asterisks becomes a NaN and a note.
 */
#include "plot/summary_file.hpp"

#include <fstream>
#include <istream>

#include "plot/input_file.hpp"
#include "plot/value_field.hpp"
#include "study/folder/folder_layout.hpp"

namespace calver::plot {
namespace {

// The series that takes a statistic's value of `part`.
std::vector<float>& series_of(statistic_series& statistic, app::percentile_part part) {
    // Any part other than the median and the 5th percentile lands in p95, so a further part would
    // need its own branch.
    return part == app::kMedian ? statistic.median
           : part == app::kP05  ? statistic.p05
                                : statistic.p95;
}

// The next line without its LF and a CR before it; false at the end.
bool next_line(std::istream& in, std::string& line) {
    // A last line without LF still counts. The end and a failed read both give false here, which
    // is why read_summary asks in.bad() after its loop.
    if (!std::getline(in, line)) return false;
    // A CR left in place would make the header differ and each model line one character too wide.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The value of statistic `statistic` (from 0) and `part` among a model line's
// fields; one whose digits were never written is noted in `notes` and kept as
// it reads.
float read_summary_value(const study::summary_fields& fields, long number, int statistic,
                         app::percentile_part part, const std::string& name,
                         std::vector<std::string>& notes) {
    const int k = app::summary_value_index(statistic, part);
    // The offset counts from 0 and the message from 1: offset 10 with a width of 8 reads "columns
    // 11-18".
    const std::size_t at = study::summary_value_at(k);
    const std::string_view field = fields.values[static_cast<std::size_t>(k)];
    const value_field value = read_value(field);
    const std::string where = std::string(app::summary_heading(k)) + " (columns " +
                              std::to_string(at + 1) + "-" +
                              std::to_string(at + app::kSummaryValueWidth) + ")";
    if (value.status == value_status::not_a_value) {
        throw bad_input(
            located(name, number, where + " is not a number: \"" + std::string(field) + "\""));
    }
    if (value.status == value_status::too_wide) {
        notes.push_back(located(name, number, where + " did not fit its columns; left out"));
    }
    // For asterisks this is a NaN, still returned so that the series keep equal lengths.
    return value.value;
}

}  // namespace

summary_file read_summary_file(const std::string& path) {
    std::ifstream in = open_input_file(path, "summary file");
    return read_summary(in, path);
}

summary_file read_summary(std::istream& in, const std::string& name) {
    std::string line;
    if (!next_line(in, line))
        throw bad_input(
            located(name, 1, "the file is empty; a summary file starts with its header"));
    if (line != app::kSummaryHeader) {
        throw bad_input(located(name, 1,
                                "not the header of a summary file (\"" +
                                    std::string(app::kSummaryHeader.substr(
                                        0, app::kSummaryYearWidth + 2 * app::kSummaryValueWidth)) +
                                    " ...\")"));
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
            throw bad_input(located(name, empty_from, "an empty line between model lines"));
        }
        // Checked before the split, so that split_summary_line is only given lines of full width.
        if (line.size() != app::kSummaryLineWidth) {
            throw bad_input(located(name, number,
                                    "a model line has " + std::to_string(app::kSummaryLineWidth) +
                                        " characters, this one has " +
                                        std::to_string(line.size())));
        }
        // Strictly: every field must be what the summary prints.
        const study::summary_fields fields = study::split_summary_line(line);
        int year = 0;
        if (!read_whole_number(fields.year, year)) {
            throw bad_input(
                located(name, number,
                        "the first year (columns 1-" + std::to_string(app::kSummaryYearWidth) +
                            ") is not a whole number: \"" + std::string(fields.year) + "\""));
        }
        models.first_years.push_back(year);
        for (int s = 0; s < app::kStatistics; ++s) {
            for (const app::percentile_part part : {app::kMedian, app::kP05, app::kP95}) {
                const float value = read_summary_value(fields, number, s, part, name, result.notes);
                series_of(models.statistics[static_cast<std::size_t>(s)], part).push_back(value);
            }
        }
    }
    // Comes before the test for no models, so that a failed read is not reported as a summary
    // without any. The line that could not be read is the one after the last counted.
    if (in.bad()) throw bad_input(located(name, number + 1, "cannot read it"));
    if (models.first_years.empty()) {
        throw bad_input(located(name, 2, "no model line after the header"));
    }
    return result;
}

}  // namespace calver::plot
