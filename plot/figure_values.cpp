/*
 * Turns what a figure shows into a table of text fields, and such a table into CSV. Each values_of
 * overload sets its columns first and then pushes rows in that order, since only its position ties
 * a field to its column. Numbers become text while the rows are built, so values_csv only quotes
 * and joins. Nothing is kept between calls.
 */
#include "plot/figure_values.hpp"

#include <cmath>
#include <cstdio>

#include "app/statistics.hpp"

namespace calver::plot {
namespace {

std::string share_text(double share) {
    if (!std::isfinite(share)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", share);
    return text;
}

// Quotes inside are doubled, so a"b becomes "a""b"; a field with none of the four characters comes
// back unchanged.
std::string field_text(const std::string& field) {
    if (field.find_first_of(",\"\n\r") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string statistic_text(int statistic) {
    return std::string(app::kStatisticNames[static_cast<std::size_t>(statistic)]);
}

}  // namespace

std::string value_text(double value) {
    // Tested first because printf would write nan or inf as words.
    if (!std::isfinite(value)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

values_table values_of(const figure_content& content) {
    values_table table;
    table.columns = {"model", "first_year", "statistic", "median", "p05", "p95"};
    const model_series& m = content.models;
    // Models are numbered from 1. Each series is read at k, so it must be as long as first_years.
    for (std::size_t k = 0; k < m.first_years.size(); ++k) {
        for (int s = 0; s < app::kStatistics; ++s) {
            const statistic_series& series = m.statistics[static_cast<std::size_t>(s)];
            table.rows.push_back({std::to_string(k + 1), std::to_string(m.first_years[k]),
                                  statistic_text(s), value_text(series.median[k]),
                                  value_text(series.p05[k]), value_text(series.p95[k])});
        }
    }
    return table;
}

values_table values_of(const through_time_content& content) {
    values_table table;
    table.columns = {"year", "statistic", "records", "median_share", "p05_share"};
    for (std::size_t y = 0; y < content.years.size(); ++y) {
        // The year's record count is repeated on the row of each statistic.
        for (const auto& shares : content.statistics) {
            table.rows.push_back(
                {std::to_string(content.years[y]), statistic_text(shares.statistic),
                 std::to_string(content.records[y]), share_text(shares.median_share[y]),
                 share_text(shares.p05_share[y])});
        }
    }
    return table;
}

values_table values_of(const map_content& content) {
    values_table table;
    table.columns = {"record", "lon", "lat", "statistic", "quantile"};
    // The same flag chooses the header here and the fields below: 5 + 3 with a difference, 5 + 4
    // without. Change both together.
    if (content.difference) {
        table.columns.insert(table.columns.end(), {"value_a", "value_b", "difference"});
    } else {
        table.columns.insert(table.columns.end(), {"model", "first_year", "value", "p05"});
    }
    for (const map_place& p : content.places) {
        // Coordinates keep their own digits instead of being rounded to three decimals.
        std::vector<std::string> row = {std::to_string(p.record), shortest_text(p.lon_given),
                                        shortest_text(p.lat), content.statistic, content.quantile};
        if (content.difference) {
            row.insert(row.end(),
                       {value_text(p.value_a), value_text(p.value_b), value_text(p.value)});
        } else {
            // A model number of 0 or less empties both model fields, but the place still gets its
            // row.
            const bool model = p.model > 0;
            row.insert(row.end(), {model ? std::to_string(p.model) : "",
                                   model ? std::to_string(p.first_year) : "", value_text(p.value),
                                   value_text(p.p05)});
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

std::string values_csv(const values_table& table) {
    std::string text;
    auto line = [&text](const std::vector<std::string>& fields) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            // The comma goes before every field but the first, so an empty last field still
            // counts: 1 and two empty fields give 1,, on the line.
            if (k > 0) text += ',';
            text += field_text(fields[k]);
        }
        text += '\n';
    };
    line(table.columns);
    for (const auto& row : table.rows)
        line(row);
    return text;
}

}  // namespace calver::plot
