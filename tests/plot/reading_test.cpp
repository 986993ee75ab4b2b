// The readers and the reduction behind calver_plot, without drawing: the value
// fields of the files, RFC 4180 records, summary files the program accepts,
// and the percentile rule applied to the records' medians.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "plot/csv_reader.hpp"
#include "plot/study_aggregate.hpp"
#include "plot/study_csv.hpp"
#include "plot/study_map.hpp"
#include "plot/summary_file.hpp"
#include "plot/value_field.hpp"
#include "support/expected_text.hpp"

namespace calver::testing {
namespace {

using plot::value_status;

// The value is compared only when the status is number; for the other statuses the one listed is a
// placeholder.
struct value_case {
    const char* text;
    value_status status;
    float value;  // for numbers
};

TEST(ValueField, TakesWhatTheProgramsWriteAndNothingElse) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The refused texts include 1e3 and 0x1p3, which strtof would accept, so the reader cannot
    // simply hand a field to it. Blank fields are no value at this level.
    const value_case cases[] = {
        {"   0.385", value_status::number, 0.385f},  {"-100.000", value_status::number, -100.0f},
        {"  -0.001", value_status::number, -0.001f}, {"1234.567", value_status::number, 1234.567f},
        {"0.5", value_status::number, 0.5f},         {"     INF", value_status::number, inf},
        {"    -INF", value_status::number, -inf},    {"     NaN", value_status::number, nan},
        {"    -NaN", value_status::number, nan},     {"********", value_status::too_wide, nan},
        {"", value_status::not_a_value, 0},          {"        ", value_status::not_a_value, 0},
        {"   1e3  ", value_status::not_a_value, 0},  {"  0x1p3 ", value_status::not_a_value, 0},
        {"  1.2.3 ", value_status::not_a_value, 0},  {"  - 1.0 ", value_status::not_a_value, 0},
        {"   .    ", value_status::not_a_value, 0},  {" 0.4x1  ", value_status::not_a_value, 0},
        {"  INFX  ", value_status::not_a_value, 0},  {" 1.0 2.0", value_status::not_a_value, 0},
    };
    for (const value_case& c : cases) {
        const plot::value_field got = plot::read_value(c.text);
        EXPECT_EQ(got.status, c.status) << '"' << c.text << '"';
        // The other statuses promise nothing about the value.
        if (c.status != value_status::number) continue;
        // NaN is unequal to itself and needs its own test. The other numbers are compared exactly,
        // so the reader has to round to the same float as the compiler does for the literal.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(got.value)) << c.text;
        } else {
            EXPECT_EQ(got.value, c.value) << c.text;
        }
    }
}

// The number beside each record's fields is the line of the text on which the record begins,
// counted from 1.
struct csv_case {
    const char* name;
    std::string text;
    std::vector<std::pair<long, std::vector<std::string>>> records;  // line, fields
};

TEST(CsvReader, ReadsRecordsAsRfc4180WritesThem) {
    const csv_case cases[] = {
        {"PlainWithCrLf", "a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"LoneLfAndNoLastLineEnd", "a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
        {"QuotedCommaAndQuote", "\"x,y\",\"say \"\"hi\"\"\"\r\n", {{1, {"x,y", "say \"hi\""}}}},
        {"LineEndInsideQuotes",
         "\"two\r\nlines\",b\r\nc,d\r\n",
         {{1, {"two\r\nlines", "b"}}, {3, {"c", "d"}}}},
        {"EmptyFields", ",,\r\n\"\",x,\r\n", {{1, {"", "", ""}}, {2, {"", "x", ""}}}},
    };
    for (const csv_case& c : cases) {
        std::istringstream in(c.text);
        plot::csv_reader reader(in, "t.csv");
        plot::csv_record record;
        std::vector<std::pair<long, std::vector<std::string>>> got;
        // The same record object is passed to each call, so fields left over from the record
        // before would show up in the comparison.
        while (reader.next(record))
            got.emplace_back(record.line, record.fields);
        EXPECT_EQ(got, c.records) << c.name;
    }
}

TEST(CsvReader, RefusesBrokenQuoting) {
    // In turn: a quote that is never closed, text after a closing quote, and a quote inside a
    // field that did not begin with one.
    for (const char* text : {"a,\"b\r\n", "a,\"b\"c\r\n", "a,b\"c\r\n"}) {
        std::istringstream in(text);
        plot::csv_reader reader(in, "t.csv");
        plot::csv_record record;
        try {
            // The loop has no body because the exception is expected from next() itself. If the
            // text is read to its end, the failure below is recorded and the next text is still
            // tried.
            while (reader.next(record)) {
            }
            ADD_FAILURE() << "taken: " << text;
        } catch (const plot::plot_failure& e) {
            EXPECT_EQ(e.cause(), plot::plot_failure_cause::data) << text;
        }
    }
}

// The header of a fixed-width table: 6 characters for the model, then three columns of 8 for each
// statistic. Data lines have to keep the same widths to fall under their headings.
std::string summary_header() {
    std::string text = right("MOD", 6);
    for (const std::string& name : kStatisticNames)
        text += right(name + "MD", 8) + right(name + "05", 8) + right(name + "95", 8);
    return text;
}

TEST(SummaryFile, TakesCrLfTrailingEmptyLinesInfinitiesAndAsterisks) {
    std::string line = integer_field(-25, 6);  // a first year before year 0
    const char* fields[] = {"     INF", "    -INF", "     NaN", "********", "-100.000", "   0.001"};
    // The six texts repeat over three columns for each statistic, so statistics 0, 2 and so on get
    // INF, -INF and NaN, while 1, 3 and so on get the asterisks, -100.000 and 0.001.
    for (int k = 0; k < 3 * kStatistics; ++k)
        line += fields[k % 6];
    std::istringstream in(summary_header() + "\r\n" + line + "\r\n" + line + "\r\n\r\n\n");
    const plot::summary_file got = plot::read_summary(in, "s.txt");
    // The two data lines are identical and both remain as models; equal first years are not merged
    // in a summary file.
    ASSERT_EQ(got.models.first_years, (std::vector<int>{-25, -25}));
    const auto& crsq = got.models.statistics[0];
    // The index into median, p05 and p95 is the model, that is the data line: 0 here and 1 for the
    // second statistic below, so both lines get checked.
    EXPECT_EQ(crsq.median[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(crsq.p05[0], -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(crsq.p95[0]));
    const auto& cvre = got.models.statistics[1];
    EXPECT_TRUE(std::isnan(cvre.median[1]));  // asterisks
    EXPECT_EQ(cvre.p05[1], -100.0f);
    EXPECT_EQ(cvre.p95[1], 0.001f);
    // One note for each field of asterisks: three a line.
    EXPECT_EQ(got.notes.size(), 6u);
    EXPECT_NE(got.notes.front().find("s.txt:2: CVREMD"), std::string::npos) << got.notes.front();
}

TEST(StudyCsv, TakesColumnsInAnyOrderExtraColumnsAndAByteOrderMark) {
    // The byte order mark stands right before p95 and must not become part of that column's name.
    // In the literal, the hex escape ends at the p only because p is no hex digit; a heading
    // starting with a to f would need the string split there.
    std::istringstream in(
        "\xEF\xBB\xBFp95,statistic,note,record,median,model,p05,first_year\r\n"
        "0.5,VCE,\"a, note\",7,NaN,2,,1810\r\n"
        "\r\n"
        "********,CRSQ,,8,-1.250,1,INF,1790\r\n");
    const plot::study_table got = plot::read_study_csv(in, "t.csv");
    ASSERT_EQ(got.rows.size(), 2u);
    const plot::study_row& a = got.rows[0];
    EXPECT_EQ(a.line, 2);
    EXPECT_EQ(a.record, 7);
    EXPECT_EQ(a.model, 2);
    EXPECT_EQ(a.first_year, 1810);
    EXPECT_EQ(a.statistic, app::kVce);
    EXPECT_TRUE(std::isnan(a.median));
    EXPECT_TRUE(std::isnan(a.p05)) << "an empty value is missing";
    EXPECT_EQ(a.p95, 0.5f);
    const plot::study_row& b = got.rows[1];
    EXPECT_EQ(b.line, 4);
    EXPECT_EQ(b.statistic, 0);
    EXPECT_EQ(b.median, -1.25f);
    EXPECT_EQ(b.p05, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(b.p95));
    // Only the asterisks call for a note; the NaN and the empty field of the first row are missing
    // values without one.
    ASSERT_EQ(got.notes.size(), 1u);
    EXPECT_NE(got.notes[0].find("t.csv:4: p95"), std::string::npos) << got.notes[0];
}

// The summary file's percentile rule, written out here on its own: sorted
// ascending and counted from 1; the median the mean of values (N+1)/2 and
// N+1-(N+1)/2; the 5th percentile value trunc(0.05N - 0.5), at least 1; the
// 95th value trunc(0.95N + 0.5), at most N; in single precision.
struct rule_result {
    float median, p05, p95;
};

// Takes a copy because it sorts, which leaves the caller's order alone. The list must not be
// empty, since the positions index into it.
rule_result by_the_rule(std::vector<float> v) {
    std::sort(v.begin(), v.end());
    const int n = static_cast<int>(v.size());
    // The second position, N+1-k counted from 1, is n - k counted from 0. For n = 5 both are index
    // 2, the middle value; for n = 20 they are 9 and 10, and the median is their mean.
    const int k = (n + 1) / 2;
    // The cast cuts towards zero: n = 20 gives 0.5 and so 0, which is raised to 1 below, while n =
    // 100 gives 4.5 and so 4.
    int low = static_cast<int>(0.05f * static_cast<float>(n) - 0.5f);
    // Single precision matters here. For n = 50 the product of 0.95f and 50 rounds to 47.5f, and
    // adding 0.5 gives position 48; the same product kept in double stays just under 47.5 and
    // would give 47.
    int high = static_cast<int>(0.95f * static_cast<float>(n) + 0.5f);
    low = std::max(low, 1);
    high = std::min(high, n);
    return {(v[static_cast<std::size_t>(k - 1)] + v[static_cast<std::size_t>(n - k)]) * 0.5f,
            v[static_cast<std::size_t>(low - 1)], v[static_cast<std::size_t>(high - 1)]};
}

TEST(StudyAggregate, ReducesTheRecordsMediansByThePercentileRule) {
    // Counts where the positions fall differently: at the ends, one in, and
    // between two values for the median.
    for (int n : {1, 2, 3, 5, 20, 21, 40, 50, 60, 99, 100}) {
        std::vector<float> medians;
        // 37 and 101 have no common factor, so for up to 100 records the values are all different,
        // from -0.3 to 0.7. At i = 9 the remainder is 30 and the value exactly 0, which must not
        // count as above zero.
        for (int i = 0; i < n; ++i)
            medians.push_back(static_cast<float>(i * 37 % 101) / 100.0f - 0.3f);
        // Seeding with n gives each size its own order, the same on every run with one standard
        // library.
        std::mt19937 shuffle(static_cast<unsigned>(n));
        std::shuffle(medians.begin(), medians.end(), shuffle);

        plot::study_table table;
        for (int r = 0; r < n; ++r) {
            plot::study_row row;
            row.line = r + 2;
            row.record = 1000 - r;  // the order of the file, not of the numbers
            row.model = 1;
            row.first_year = 1800;
            row.statistic = app::kVre;
            row.median = medians[static_cast<std::size_t>(r)];
            table.rows.push_back(row);
        }
        const plot::study_figure got = plot::aggregate_study(table);
        // The expected values come from the unreduced list, so the two results share no code and
        // can be compared exactly: both are to follow the same rule in the same precision.
        const rule_result want = by_the_rule(medians);
        const auto& vre = got.models.statistics[app::kVre];
        EXPECT_EQ(got.records, n);
        ASSERT_EQ(vre.median.size(), 1u);
        EXPECT_EQ(vre.median[0], want.median) << n;
        EXPECT_EQ(vre.p05[0], want.p05) << n;
        EXPECT_EQ(vre.p95[0], want.p95) << n;
        const auto above =
            std::count_if(medians.begin(), medians.end(), [](float v) { return v > 0; });
        EXPECT_DOUBLE_EQ(got.vre_above_zero[0], static_cast<double>(above) / n) << n;
        // Without any rows of a statistic there is no share to give, which is NaN and not 0.
        EXPECT_TRUE(std::isnan(got.vce_above_zero[0])) << "no VCE rows";
        EXPECT_EQ(got.record_counts, std::vector<int>{n});
    }
}

// A study where some records lack the earliest nests: their first model is
// another record's second. Models are grouped by first year, and of two
// models of one record with the same first year the later one counts.
TEST(StudyAggregate, GroupsModelsByFirstYearNotByPosition) {
    plot::study_table table;
    // Adds a VRE row and sets its line from the rows so far, so the lines rise in the order of the
    // calls.
    auto add = [&](int record, int model, int year, float vre) {
        plot::study_row row;
        row.line = static_cast<long>(table.rows.size()) + 2;
        row.record = record;
        row.model = model;
        row.first_year = year;
        row.statistic = app::kVre;
        row.median = vre;
        table.rows.push_back(row);
    };
    for (int r = 1; r <= 3; ++r) {  // three nests from 1650
        add(r, 1, 1650, -0.1f * static_cast<float>(r));
        add(r, 2, 1700, 0.1f * static_cast<float>(r));
        add(r, 3, 1750, 0.5f);
    }
    add(4, 1, 1700, 0.4f);  // the two later nests only
    add(4, 2, 1750, 0.6f);
    add(5, 1, 1700, -0.9f);  // two models of 1700: the later one is in use
    add(5, 2, 1700, 0.5f);
    add(5, 3, 1750, 0.7f);

    const plot::study_figure got = plot::aggregate_study(table);
    // Record 5 has two models of 1700 but is one record, so 1700 counts 5. Only records 1 to 3
    // reach back to 1650, which counts 3.
    EXPECT_EQ(got.records, 5);
    EXPECT_EQ(got.models.first_years, (std::vector<int>{1650, 1700, 1750}));
    EXPECT_EQ(got.record_counts, (std::vector<int>{3, 5, 5}));
    // With three or five records the rule puts the 5th percentile at the smallest value and the
    // 95th at the largest, so these checks show which values entered each group.
    const auto& vre = got.models.statistics[app::kVre];
    // 1650: -0.3 -0.2 -0.1; 1700: 0.1 0.2 0.3 0.4 0.5; 1750: 0.5 0.5 0.5 0.6 0.7.
    EXPECT_EQ(vre.median, (std::vector<float>{-0.2f, 0.3f, 0.5f}));
    EXPECT_EQ(vre.p05, (std::vector<float>{-0.3f, 0.1f, 0.5f}));
    EXPECT_EQ(vre.p95, (std::vector<float>{-0.1f, 0.5f, 0.7f}));
    // If the -0.9 of record 5 were used in place of its later 0.5, the share for 1700 would be 0.8
    // and its 5th percentile -0.9.
    EXPECT_EQ(got.vre_above_zero, (std::vector<double>{0.0, 1.0, 1.0}));
}

// Which model a map shows for each record: the one at a position, the one in
// use in a year, or the latest.
TEST(StudyMapChoice, PositionYearOrLatest) {
    plot::study_table table;
    table.has_coordinates = true;
    // The percentiles lie exactly 1 either side of the median, so a value taken from the wrong
    // quantile cannot pass for the right one.
    auto add = [&](int record, int model, int year, float median) {
        plot::study_row row;
        row.record = record;
        row.model = model;
        row.first_year = year;
        row.statistic = app::kVce;
        row.median = median;
        row.p05 = median - 1.0f;
        row.p95 = median + 1.0f;
        table.rows.push_back(row);
    };
    add(1, 1, 1600, 0.1f);  // record 1: 1600, 1700, 1800
    add(1, 2, 1700, 0.2f);
    add(1, 3, 1800, 0.3f);
    add(2, 1, 1700, 0.4f);  // record 2: two models of 1700, then 1750
    add(2, 2, 1700, 0.5f);
    add(2, 3, 1750, 0.6f);
    // Position matters only for map_model::position and year only for map_model::year; the cases
    // leave the unused one at 0. Quantile 0 stands for the 5th percentile, 1 for the median and 2
    // for the 95th.
    struct choice_case {
        const char* name;
        plot::map_model model;
        int position, year, quantile;
        std::vector<float> want;  // per record shown
    };
    // A year picks the last model that has begun by then. For 1760, record 1 is still in its model
    // of 1700 and record 2 in that of 1750. The expected percentiles repeat the float arithmetic
    // of add(), so they match exactly.
    const choice_case cases[] = {
        {"latest", plot::map_model::latest, 0, 0, 1, {0.3f, 0.6f}},
        {"position_2", plot::map_model::position, 2, 0, 1, {0.2f, 0.5f}},
        {"position_3_p05", plot::map_model::position, 3, 0, 0, {0.3f - 1.0f, 0.6f - 1.0f}},
        // Record 2 has no model yet: its place is there, without a value.
        {"year_before_record_2", plot::map_model::year, 0, 1650, 1, {0.1f, NAN}},
        {"year_at_a_first_year_tie", plot::map_model::year, 0, 1700, 1, {0.2f, 0.5f}},
        {"year_between", plot::map_model::year, 0, 1760, 2, {0.2f + 1.0f, 0.6f + 1.0f}},
        {"year_after_the_last", plot::map_model::year, 0, 2000, 1, {0.3f, 0.6f}},
    };
    for (const choice_case& c : cases) {
        SCOPED_TRACE(c.name);
        plot::map_request request;
        request.statistic = app::kVce;
        request.model = c.model;
        request.position = c.position;
        request.year = c.year;
        request.quantile = c.quantile;
        const plot::study_map map = plot::select_map(table, request, "t.csv");
        EXPECT_EQ(map.records, 2);
        // Every record has a point, with or without a value. The loop below relies on the points
        // being in record order.
        ASSERT_EQ(map.points.size(), c.want.size());
        int with_value = 0;
        for (std::size_t k = 0; k < c.want.size(); ++k) {
            const plot::map_point& p = map.points[k];
            // A record without a model for the request shows NaN and the model number 0; real
            // models are numbered from 1.
            if (std::isnan(c.want[k])) {
                EXPECT_TRUE(std::isnan(p.value));
                EXPECT_EQ(p.model, 0);
            } else {
                EXPECT_EQ(p.value, c.want[k]);
                EXPECT_GT(p.model, 0);
                ++with_value;
            }
        }
        // For the year 1650 this is 1 although the map has 2 records, so the two counts cannot
        // stand in for each other.
        EXPECT_EQ(map.with_value, with_value);
    }
}

}  // namespace
}  // namespace calver::testing
