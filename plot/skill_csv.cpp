/*
 * Turns the yearly skill CSV into one table whose vectors run parallel, one entry per year. The
 * header is matched first, so that both layouts are read through one set of column indices, with
 * an absent column reading as empty text. Each row is then checked field by field, and rows of the
 * whole-study region are gathered per year in an ordered map. The table is built once the last row
 * is in, because a year's rows may stand anywhere in the file and a missing statistic shows only
 * at the end. A broken rule ends the reading with an exception, so no partial table is returned.
 */
#include "plot/skill_csv.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <limits>
#include <map>

#include "plot/csv_reader.hpp"
#include "plot/input_file.hpp"
#include "plot/value_field.hpp"
#include "study/folder/folder_layout.hpp"

namespace calver::plot {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest std::size_t, which no position in a header can reach. Test for it before indexing a
// record's fields.
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// The columns of both layouts, in the order of the newer one; the older
// lacks those after the counts and names the counts after the threshold 0.
using column = study::skill_column;
// Arrays of this size are indexed by study::skill_column, so the enumerators and
// kSkillByYearColumns must keep the same order.
constexpr std::size_t kColumns = study::kSkillByYearColumns.size();
constexpr const auto& kNames = study::kSkillByYearColumns;
constexpr const auto& kOlderNames = study::kSkillByYearEarlierColumns;
constexpr const char* kOlderMedianAbove = kOlderNames[3];
constexpr const char* kOlderP05Above = kOlderNames[4];
// What a line of either layout starts with.
constexpr std::array<const char*, 3> kFirstColumns = {
    kNames[study::kSkillYear], kNames[study::kSkillStatistic], kNames[study::kSkillRecords]};
constexpr const char* kWhole = study::kRegionAll;

// The match is exact, and the first of two columns with the same name wins.
std::size_t find_column(const std::vector<std::string>& header, const char* name) {
    for (std::size_t k = 0; k < header.size(); ++k)
        if (header[k] == name) return k;
    return kAbsent;
}

// Where each column stands in the header; kAbsent for those the older
// layout lacks.
std::array<std::size_t, kColumns> columns_of(const csv_table& csv, const std::string& name) {
    const std::vector<std::string>& header = csv.header();
    std::array<std::size_t, kColumns> at{};
    // Both conditions count: a header with neither spelling is taken for the newer layout, so the
    // refusal below lists the newer names.
    const bool older = find_column(header, "median_above") == kAbsent &&
                       find_column(header, kOlderMedianAbove) != kAbsent;
    std::string needed;
    for (const char* c :
         older ? std::span<const char* const>(kOlderNames) : std::span<const char* const>(kNames)) {
        if (!needed.empty()) needed += ',';
        needed += c;
    }
    for (std::size_t c = 0; c < kColumns; ++c) {
        const char* wanted = kNames[c];
        if (older) {
            if (c == study::kSkillMedianAbove) wanted = kOlderMedianAbove;
            if (c == study::kSkillP05Above) wanted = kOlderP05Above;
        }
        at[c] = find_column(header, wanted);
        // In the older layout five columns are required: year, statistic, records and the two
        // counts. The others may stay kAbsent.
        const bool optional = older && c != study::kSkillYear && c != study::kSkillStatistic &&
                              c != study::kSkillRecords && c != study::kSkillMedianAbove &&
                              c != study::kSkillP05Above;
        if (at[c] == kAbsent && !optional) {
            throw bad_input(located(name, 1,
                                    std::string("the header has no column \"") + wanted +
                                        "\" (needed: " + needed + ")"));
        }
    }
    return at;
}

// One year of the region `all` as its rows give it.
struct year_counts {
    // 0 until a row of the year has been taken; check_records relies on this to know the first
    // one.
    long line = 0;
    int records = 0;
    std::array<int, app::kStatistics> median_above{}, p05_above{};
    std::array<double, app::kStatistics> share_median{}, share_p05{}, mean_median{};
    // Tells a statistic whose counts are 0 from one that had no row.
    std::array<bool, app::kStatistics> seen{};
};

// The fields of one row, checked.
class row_reader {
  public:
    // Keeps references to its arguments, so a reader must not outlive the record it was made for;
    // the reading loop makes a new one for each row.
    row_reader(const std::string& name, const csv_record& record,
               const std::array<std::size_t, kColumns>& at)
        : name_(name), record_(record), at_(at) {}

    const std::string& text(column c) const {
        // The function returns a reference, so the empty text needs an object that outlives the
        // call.
        static const std::string kEmpty;
        return at_[c] == kAbsent ? kEmpty : record_.fields[at_[c]];
    }
    int whole(column c) const {
        int number = 0;
        // A year may be negative, a count may not.
        if (!read_whole_number(text(c), number) || (c != study::kSkillYear && number < 0))
            fail(" is not a whole number of at least 0: \"", c);
        return number;
    }
    // A number; NaN for an empty field where `may_be_empty`.
    double number(column c, bool may_be_empty) const {
        std::string_view t = text(c);
        // std::from_chars skips no blanks, so spaces on either side are taken off first. A field
        // of nothing but spaces then counts as empty.
        while (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        if (t.empty() && may_be_empty) return kNaN;
        double value = 0.0;
        const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
        // The end is compared because from_chars stops quietly at the first character it cannot
        // use: "0.5x" would pass as 0.5. It also accepts "nan" and "inf", hence the test for a
        // finite value; a NaN in the table therefore stands for an empty or absent field.
        if (t.empty() || error != std::errc{} || end != t.data() + t.size() ||
            !std::isfinite(value))
            fail(" is not a number: \"", c);
        return value;
    }
    double share(column c) const {
        const double value = number(c, true);
        // Both comparisons are false for NaN, so an empty field passes as "no share".
        if (value < 0.0 || value > 1.0) fail(" is not a share from 0 to 1: \"", c);
        return value;
    }
    // `what` has to end with an opening quote; the field's text and the closing quote are added
    // here.
    [[noreturn]] void fail(const char* what, column c) const {
        throw bad_input(located(
            name_, record_.line,
            std::string(at_[c] == kAbsent ? kNames[c] : header_name(c)) + what + text(c) + "\""));
    }

  private:
    // The name as the file's own header spells it; a missing region column marks the older layout.
    const char* header_name(column c) const {
        return c == study::kSkillMedianAbove && at_[study::kSkillRegion] == kAbsent
                   ? kOlderMedianAbove
               : c == study::kSkillP05Above && at_[study::kSkillRegion] == kAbsent ? kOlderP05Above
                                                                                   : kNames[c];
    }
    const std::string& name_;
    const csv_record& record_;
    const std::array<std::size_t, kColumns>& at_;
};

void check_records(year_counts& y, int year, int records, long line, const std::string& name) {
    if (y.line == 0) {
        y.line = line;
        y.records = records;
    } else if (y.records != records) {
        throw bad_input(located(name, line,
                                "the year " + std::to_string(year) + " has " +
                                    std::to_string(records) + " records here, " +
                                    std::to_string(y.records) + " on line " +
                                    std::to_string(y.line)));
    }
}

// The table from the years read, each checked to have every statistic.
skill_table table_of(const std::map<int, year_counts>& years, const std::string& name) {
    // The map yields its years ascending and once each, which gives the table its order. Every
    // vector gets one entry per year, so index y means the same year in all of them.
    skill_table table;
    for (const auto& [year, y] : years) {
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            if (!y.seen[s]) {
                throw bad_input(located(name, y.line,
                                        "the year " + std::to_string(year) + " has no " +
                                            std::string(app::kStatisticNames[s]) + " row"));
            }
        }
        table.years.push_back(year);
        table.records.push_back(y.records);
        for (std::size_t s = 0; s < app::kStatistics; ++s) {
            skill_counts& counts = table.statistics[s];
            counts.median_above.push_back(y.median_above[s]);
            counts.p05_above.push_back(y.p05_above[s]);
            counts.area_share_median_above.push_back(y.share_median[s]);
            counts.area_share_p05_above.push_back(y.share_p05[s]);
            counts.area_mean_median.push_back(y.mean_median[s]);
        }
    }
    return table;
}

}  // namespace

// Judged by the median shares of VRE and VCE: a single NaN year makes it false, and so does a
// table without years.
bool skill_table::has_area_shares() const {
    for (int s : {app::kVre, app::kVce}) {
        for (double share : statistics[static_cast<std::size_t>(s)].area_share_median_above)
            if (std::isnan(share)) return false;
    }
    return !years.empty();
}

std::vector<double> skill_table::record_shares(const std::vector<int>& above) const {
    std::vector<double> shares;
    for (std::size_t y = 0; y < years.size(); ++y) {
        // A double, so that the division below is not a whole-number one: 3 of 4 records gives
        // 0.75, not 0. `above` needs an entry for each year of the table.
        const double n = records[y];
        shares.push_back(n > 0 ? above[y] / n : std::numeric_limits<double>::quiet_NaN());
    }
    return shares;
}

skill_table read_skill_csv(const std::string& path) {
    std::ifstream in = open_input_file(path, "CSV file");
    return read_skill_csv(in, path);
}

skill_table read_skill_csv(std::istream& in, const std::string& name) {
    csv_table csv(in, name, kFirstColumns);
    const std::array<std::size_t, kColumns> at = columns_of(csv, name);
    const bool older = at[study::kSkillRegion] == kAbsent;
    csv_record record;
    std::map<int, year_counts> years;
    std::string threshold, weighting;
    long threshold_line = 0;
    while (csv.next_row(record)) {
        const row_reader row(name, record, at);
        const long line = record.line;
        const int year = row.whole(study::kSkillYear);
        const int statistic = statistic_in_field(row.text(study::kSkillStatistic), name, line);
        const int records = row.whole(study::kSkillRecords);
        const int median_above = row.whole(study::kSkillMedianAbove);
        const int p05_above = row.whole(study::kSkillP05Above);
        if (median_above > records || p05_above > records) {
            throw bad_input(located(name, line,
                                    older ? "more records above 0 than records"
                                          : "more records above the threshold than records"));
        }
        if (!older) {
            if (row.text(study::kSkillRegion).empty())
                throw bad_input(located(name, line, "no region"));
            // Called for its check alone: an empty or non-numeric threshold is refused, while the
            // text itself is what gets kept.
            row.number(study::kSkillThreshold, false);
        }
        // Without area columns these three read empty text and come out as NaN.
        const double share_median = row.share(study::kSkillAreaShareMedianAbove);
        const double share_p05 = row.share(study::kSkillAreaShareP05Above);
        const double mean_median = row.number(study::kSkillAreaMeanMedian, true);
        // Placed after the field checks, so a malformed row of another region is still refused,
        // but before the threshold comparison, so other regions may have thresholds of their own.
        if (!older && row.text(study::kSkillRegion) != kWhole) continue;

        // The first row of the whole study fixes threshold and weighting. Thresholds are compared
        // as text, so "0" and "0.0" count as different; later weightings are not compared.
        if (!older && threshold_line == 0) {
            threshold = row.text(study::kSkillThreshold);
            weighting = row.text(study::kSkillWeighting);
            threshold_line = line;
        } else if (!older && row.text(study::kSkillThreshold) != threshold) {
            throw bad_input(located(name, line,
                                    "the threshold is " + row.text(study::kSkillThreshold) +
                                        " here, " + threshold + " on line " +
                                        std::to_string(threshold_line)));
        }
        year_counts& y = years[year];
        check_records(y, year, records, line, name);
        const auto s = static_cast<std::size_t>(statistic);
        // Tested before anything is stored, so a repeated row cannot overwrite the first one's
        // values.
        if (y.seen[s]) {
            throw bad_input(
                located(name, line,
                        std::to_string(year) + " " + app::kStatisticNames[s].data() + " again"));
        }
        y.seen[s] = true;
        y.median_above[s] = median_above;
        y.p05_above[s] = p05_above;
        y.share_median[s] = share_median;
        y.share_p05[s] = share_p05;
        y.mean_median[s] = mean_median;
    }
    if (years.empty()) {
        throw bad_input(located(
            name, 2,
            older ? "no row after the header" : "no row of the region \"all\" after the header"));
    }
    skill_table table = table_of(years, name);
    // The older layout keeps the defaults of skill_table: threshold "0" and no weighting.
    if (!older) {
        table.threshold = threshold;
        table.weighting = weighting;
    }
    return table;
}

}  // namespace calver::plot
