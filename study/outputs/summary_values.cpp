/*
 * Turns the text of a record's summary into one model_summary per line, and such models into rows
 * of CSV. Each value is kept both as trimmed text and as a float: the CSV rows repeat the text, so
 * they show the summary's own digits, while the floats serve for numeric use.
 */
#include "study/outputs/summary_values.hpp"

#include "study/folder/folder_layout.hpp"
#include "study/outputs/detail/plain_text.hpp"
#include "textio/text_buffer.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string_view>

namespace calver::study {
namespace {

// The float nearest the printed decimal, as any reader of the text gets it.
float value_of(const std::string& text) {
    // strtof stops at the first character it cannot use, so `end` must have reached the end of the
    // text: "0.5x" gives NaN and not 0.5, and empty text gives NaN too.
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size())
        return std::numeric_limits<float>::quiet_NaN();
    return value;
}

}  // namespace

std::vector<model_summary> parse_summary(const std::string& summary) {
    std::vector<model_summary> models;
    std::istringstream lines(summary);
    std::string line;
    std::getline(lines, line);  // the header
    // The order of the lines is kept, since a model's position is its line.
    while (std::getline(lines, line)) {
        // Leniently: a field cut short or missing reads as printed, and one
        // that is not a number as NaN.
        const summary_fields fields = split_summary_line(line);
        model_summary model;
        model.year = std::string(textio::trim_blanks(fields.year));
        model.first_year = detail::whole_int32(model.year);
        for (std::size_t k = 0; k < app::kSummaryValues; ++k) {
            model.text[k] = std::string(textio::trim_blanks(fields.values[k]));
            model.value[k] = value_of(model.text[k]);
        }
        models.push_back(std::move(model));
    }
    return models;
}

std::vector<std::optional<std::int32_t>> first_years_of(const std::vector<model_summary>& models) {
    std::vector<std::optional<std::int32_t>> years;
    years.reserve(models.size());
    for (const model_summary& model : models)
        years.push_back(model.first_year);
    return years;
}

std::string csv_field(const std::string& text) {
    // Only a field that would break the row is quoted, with its quotes doubled: a"b becomes
    // "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string summary_csv_rows(std::int32_t record, const std::string& place,
                             const std::vector<model_summary>& models) {
    std::string rows;
    // `place` is joined straight to the number, so it has to bring its own leading comma or be
    // empty. Record 12 without a place gives "12,".
    const std::string lead = std::to_string(record) + place + ",";
    for (std::size_t m = 0; m < models.size(); ++m) {
        const model_summary& model = models[m];
        const std::string model_lead = lead + std::to_string(m + 1) + "," + csv_field(model.year);
        for (int s = 0; s < app::kStatistics; ++s) {
            rows += model_lead;
            rows += ',';
            rows += app::kStatisticNames[static_cast<std::size_t>(s)];
            // median, p05, p95: the summary's own order.
            for (const app::percentile_part part : {app::kMedian, app::kP05, app::kP95}) {
                rows += ',';
                rows += csv_field(
                    model.text[static_cast<std::size_t>(app::summary_value_index(s, part))]);
            }
            rows += '\n';
        }
    }
    return rows;
}

}  // namespace calver::study
