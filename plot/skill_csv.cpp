#include "plot/skill_csv.hpp"

#include <fstream>
#include <istream>
#include <map>

#include "plot/csv_reader.hpp"
#include "plot/input_file.hpp"
#include "plot/value_field.hpp"
#include "study/folder_layout.hpp"

namespace calver::plot {
namespace {

// The columns as calver_study writes them.
using column = study::skill_column;
constexpr const auto& kColumnNames = study::kSkillByYearColumns;

// One year as its rows give it: the records, and per statistic the two
// counts (-1 until its row is read).
struct year_counts {
    long line = 0;
    int records = 0;
    std::array<int, app::kStatistics> median_above{}, p05_above{};
    std::array<bool, app::kStatistics> seen{};
};

}  // namespace

skill_table read_skill_csv(const std::string& path) {
    std::ifstream in = open_input_file(path, "CSV file");
    return read_skill_csv(in, path);
}

skill_table read_skill_csv(std::istream& in, const std::string& name) {
    csv_table csv(in, name, kColumnNames);
    csv_record record;
    std::map<int, year_counts> years;
    while (csv.next_row(record)) {
        const long line = record.line;
        auto field = [&](column c) -> const std::string& { return csv.field(record, c); };
        auto whole = [&](column c) {
            int number = 0;
            if (!read_whole_number(field(c), number) || (c != study::kSkillYear && number < 0)) {
                throw input_error(located(name, line,
                                          std::string(kColumnNames[c]) +
                                              " is not a whole number of at least 0: \"" +
                                              field(c) + "\""));
            }
            return number;
        };
        const int year = whole(study::kSkillYear);
        const int statistic = statistic_in_field(field(study::kSkillStatistic), name, line);
        const int records = whole(study::kSkillRecords);
        const int median_above = whole(study::kSkillMedianAbove);
        const int p05_above = whole(study::kSkillP05Above);
        if (median_above > records || p05_above > records) {
            throw input_error(located(name, line, "more records above 0 than records"));
        }
        auto [entry, fresh] = years.try_emplace(year);
        year_counts& y = entry->second;
        if (fresh) {
            y.line = line;
            y.records = records;
        } else if (y.records != records) {
            throw input_error(located(name, line,
                                      "the year " + std::to_string(year) + " has " +
                                          std::to_string(records) + " records here, " +
                                          std::to_string(y.records) + " on line " +
                                          std::to_string(y.line)));
        }
        const auto s = static_cast<std::size_t>(statistic);
        if (y.seen[s]) {
            throw input_error(
                located(name, line,
                        std::to_string(year) + " " + app::kStatisticNames[s].data() + " again"));
        }
        y.seen[s] = true;
        y.median_above[s] = median_above;
        y.p05_above[s] = p05_above;
    }
    if (years.empty()) throw input_error(located(name, 2, "no row after the header"));

    skill_table table;
    for (const auto& [year, y] : years) {
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            if (!y.seen[s]) {
                throw input_error(located(name, y.line,
                                          "the year " + std::to_string(year) + " has no " +
                                              std::string(app::kStatisticNames[s]) + " row"));
            }
        }
        table.years.push_back(year);
        table.records.push_back(y.records);
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            table.statistics[s].median_above.push_back(y.median_above[s]);
            table.statistics[s].p05_above.push_back(y.p05_above[s]);
        }
    }
    return table;
}

}  // namespace calver::plot
