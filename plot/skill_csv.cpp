#include "plot/skill_csv.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>

#include "plot/csv_reader.hpp"
#include "plot/value_field.hpp"

namespace calver::plot {
namespace {

enum column : std::size_t { kYear, kStatistic, kRecords, kMedianAbove, kP05Above, kColumns };

constexpr std::array<const char*, kColumns> kColumnNames = {"year", "statistic", "records",
                                                            "median_above_0", "p05_above_0"};

// One year as its rows give it: the records, and per statistic the two
// counts (-1 until its row is read).
struct year_counts {
    long line = 0;
    int records = 0;
    std::array<int, kStatistics> median_above{}, p05_above{};
    std::array<bool, kStatistics> seen{};
};

}  // namespace

skill_table read_skill_csv(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw input_error(located(path, 0, "a folder, not a CSV file"));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw input_error(located(path, 0, std::string("cannot open: ") + std::strerror(errno)));
    return read_skill_csv(in, path);
}

skill_table read_skill_csv(std::istream& in, const std::string& name) {
    csv_reader reader(in, name);
    csv_record record;
    if (!reader.next(record)) {
        throw input_error(located(name, 1, "the file is empty; the header line was expected"));
    }
    std::array<std::size_t, kColumns> at{};
    const std::size_t width = record.fields.size();
    for (std::size_t c = 0; c < kColumns; ++c) {
        std::size_t k = 0;
        while (k < width && record.fields[k] != kColumnNames[c])
            ++k;
        if (k == width) {
            throw input_error(located(name, record.line,
                                      std::string("the header has no column \"") + kColumnNames[c] +
                                          "\" (needed: year,statistic,records,median_above_0,"
                                          "p05_above_0)"));
        }
        at[c] = k;
    }

    std::map<int, year_counts> years;
    while (reader.next(record)) {
        if (record.fields.size() == 1 && record.fields[0].empty()) continue;  // a blank line
        const long line = record.line;
        if (record.fields.size() != width) {
            throw input_error(located(name, line,
                                      std::to_string(record.fields.size()) +
                                          " fields; the header has " + std::to_string(width)));
        }
        auto whole = [&](column c) {
            int number = 0;
            if (!read_whole_number(record.fields[at[c]], number) || (c != kYear && number < 0)) {
                throw input_error(located(name, line,
                                          std::string(kColumnNames[c]) +
                                              " is not a whole number of at least 0: \"" +
                                              record.fields[at[c]] + "\""));
            }
            return number;
        };
        const int year = whole(kYear);
        const int statistic = statistic_index(record.fields[at[kStatistic]]);
        if (statistic < 0) {
            throw input_error(
                located(name, line,
                        std::string(kNotAStatistic) + "\"" + record.fields[at[kStatistic]] + "\""));
        }
        const int records = whole(kRecords);
        const int median_above = whole(kMedianAbove);
        const int p05_above = whole(kP05Above);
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
    if (in.bad()) throw input_error(located(name, 0, "cannot read it"));
    if (years.empty()) throw input_error(located(name, 2, "no row after the header"));

    skill_table table;
    for (const auto& [year, y] : years) {
        for (std::size_t s = 0; s < kStatistics; ++s) {
            if (!y.seen[s]) {
                throw input_error(located(name, y.line,
                                          "the year " + std::to_string(year) + " has no " +
                                              std::string(app::kStatisticNames[s]) + " row"));
            }
        }
        table.years.push_back(year);
        table.records.push_back(y.records);
        for (std::size_t s = 0; s < kStatistics; ++s) {
            table.statistics[s].median_above.push_back(y.median_above[s]);
            table.statistics[s].p05_above.push_back(y.p05_above[s]);
        }
    }
    return table;
}

}  // namespace calver::plot
