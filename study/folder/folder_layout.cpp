/*
 * Builds the CSV header lines from the column arrays, picks the model in use in a year and cuts a
 * summary line into fields. The three header functions share header_of, which joins any number of
 * column groups, so that optional columns can go in the middle.
 */
#include "study/folder/folder_layout.hpp"

#include <initializer_list>

namespace calver::study {
namespace {

std::string header_of(std::initializer_list<std::span<const char* const>> parts) {
    std::string header;
    for (std::span<const char* const> columns : parts) {
        for (const char* column : columns) {
            if (!header.empty()) header += ',';
            header += column;
        }
    }
    return header + "\n";
}

}  // namespace

std::string summary_csv_header(bool with_places) {
    const std::span<const char* const> columns(kSummaryColumns);
    if (!with_places) return header_of({columns});
    // The place follows the record's number.
    return header_of({columns.first(1), kPlaceColumns, columns.subspan(1)});
}

std::string status_csv_header() {
    return header_of({kStatusColumns});
}

std::string skill_by_year_csv_header() {
    return header_of({kSkillByYearColumns});
}

// One pass that keeps the best position so far. With first years 1500, none, 1200, 1500, the year
// 1600 gives 3 (the tie goes to the later model), 1300 gives 2 and 1100 gives -1.
int model_in_use(std::span<const std::optional<std::int32_t>> first_years, std::int32_t year) {
    int in_use = -1;
    for (std::size_t m = 0; m < first_years.size(); ++m) {
        const std::optional<std::int32_t>& first = first_years[m];
        if (!first || *first > year) continue;
        // Not before the one found so far: a later first year, or the same
        // one in a later model.
        if (in_use < 0 || *first >= *first_years[static_cast<std::size_t>(in_use)])
            in_use = static_cast<int>(m);
    }
    return in_use;
}

summary_fields split_summary_line(std::string_view line) {
    summary_fields fields;
    fields.year = line.substr(0, app::kSummaryYearWidth);
    for (int k = 0; k < app::kSummaryValues; ++k) {
        const std::size_t at = summary_value_at(k);
        // substr throws when it starts past the end, so a short line leaves its remaining fields
        // empty instead.
        if (at < line.size())
            fields.values[static_cast<std::size_t>(k)] = line.substr(at, app::kSummaryValueWidth);
    }
    return fields;
}

}  // namespace calver::study
