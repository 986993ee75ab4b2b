// The coordinates file of a gridded study: both forms that studies ship, the
// separators and header lines they use, longitudes from 0 to 360 kept so, and every
// fault refused with the line that holds it.

#include "study/outputs/coordinates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calver::study {
namespace {

// Feeds short literal texts to parse_coordinates and compares the table, or the refusal, that
// comes back. Three row types drive parameterized tests: texts that must be read, texts that must
// be refused with an exact message, and texts whose table is written by coordinates_csv and parsed
// again. A separate test asks records_without_coordinates which of a study's records a table
// lacks. A new form or fault needs a new row, not a new test body.
struct read_case {
    const char* name;
    const char* text;
    // Places are {lon, lat} whatever the column order of the text: under the header "id latitude
    // longitude" the line "5 40 -100" wants {5, {-100, 40}}.
    coordinate_table want;
};

std::vector<read_case> read_cases() {
    return {
        {"bare_lines_numbered_from_1",
         "-110.5 35\n-110 35.5\n",
         {{1, {-110.5, 35}}, {2, {-110, 35.5}}}},
        {"record_lines_in_any_order", "7 10 20\n3 -10 -20\n", {{3, {-10, -20}}, {7, {10, 20}}}},
        {"tabs_commas_and_blank_runs",
         "1,\t10 , 20\n2\t\t11\t21\n3   12,22\n",
         {{1, {10, 20}}, {2, {11, 21}}, {3, {12, 22}}}},
        {"csv_header", "record,lon,lat\n5,1.5,2.5\n", {{5, {1.5, 2.5}}}},
        {"header_naming_latitude_first", "id latitude longitude\n5 40 -100\n", {{5, {-100, 40}}}},
        {"bare_header_then_lines", "lon lat\n10 20\n11 21\n", {{1, {10, 20}}, {2, {11, 21}}}},
        {"crlf_and_trailing_blank_lines",
         "10 20\r\n11 21\r\n\r\n\n",
         {{1, {10, 20}}, {2, {11, 21}}}},
        {"blank_lines_between_record_lines",
         "1 10 20\n\n2 11 21\n",
         {{1, {10, 20}}, {2, {11, 21}}}},
        // 0 to 360 throughout: kept so.
        {"longitudes_0_to_360",
         "1 359.9 0\n2 180 0\n3 180.5 0\n4 360 0\n5 0 0\n6 247.75 30\n",
         {{1, {359.9, 0}},
          {2, {180, 0}},
          {3, {180.5, 0}},
          {4, {360, 0}},
          {5, {0, 0}},
          {6, {247.75, 30}}}},
        // Both conventions in one file: east of 180 becomes west of 0, to the
        // decimals written.
        {"longitudes_of_both_conventions",
         "1 359.9 0\n2 -10 0\n3 180.5 0\n4 360 0\n5 247.75 30\n",
         {{1, {-0.1, 0}}, {2, {-10, 0}}, {3, {-179.5, 0}}, {4, {0, 0}}, {5, {-112.25, 30}}}},
        {"the_limits", "1 -180 -90\n2 180 90\n", {{1, {-180, -90}}, {2, {180, 90}}}},
        {"exponent_and_sign_forms", "+1 1e1 -2.5E1\n", {{1, {10, -25}}}},
        {"byte_order_mark_of_a_spreadsheet", "\xEF\xBB\xBFrecord,lon,lat\n2,1,2\n", {{2, {1, 2}}}},
        {"quoted_header", "\"lat\",\"lon\"\n10 20\n", {{1, {20, 10}}}},
    };
}

class CoordinatesRead : public ::testing::TestWithParam<read_case> {};

TEST_P(CoordinatesRead, GivesEveryRecordItsPlace) {
    const coordinate_table got = parse_coordinates(GetParam().text, "grid.txt");
    // Equal sizes, together with each wanted record being found below, also rule out extra
    // records.
    ASSERT_EQ(got.size(), GetParam().want.size());
    for (const auto& [record, place] : GetParam().want) {
        SCOPED_TRACE("record " + std::to_string(record));
        ASSERT_EQ(got.count(record), 1u);
        // Subtracting 360 from the double 359.9 gives about -0.10000000000002, not the double
        // nearest -0.1; a tolerance here would let that difference pass.
        EXPECT_EQ(got.at(record).lon, place.lon);  // exactly: 359.9 gives the double of -0.1
        EXPECT_EQ(got.at(record).lat, place.lat);
    }
}

// The row's name becomes part of the test's name, so GoogleTest needs it unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, CoordinatesRead, ::testing::ValuesIn(read_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct refusal_case {
    const char* name;
    const char* text;
    // Compared whole with what(), so it begins with the "grid.txt" that the test passes as the
    // file name; change both together.
    const char* message;
};

std::vector<refusal_case> refusal_cases() {
    return {
        {"latitude_above_90", "1 10 20\n2 10 90.5\n",
         "grid.txt, line 2: latitude 90.5 is outside -90 to 90"},
        {"latitude_below_minus_90", "10 -91\n",
         "grid.txt, line 1: latitude -91 is outside -90 to 90"},
        {"longitude_above_360", "1 360.5 0\n",
         "grid.txt, line 1: longitude 360.5 is outside -180 to 360"},
        {"longitude_below_minus_180", "1 -180.25 0\n",
         "grid.txt, line 1: longitude -180.25 is outside -180 to 360"},
        {"record_given_twice", "4 1 2\n5 1 2\n4 3 4\n",
         "grid.txt, line 3: record 4 given twice (first on line 1)"},
        {"words_after_the_values", "1 10 20\nfoo bar baz\n",
         "grid.txt, line 2: not numbers: \"foo bar baz\""},
        {"a_value_that_is_not_a_number", "1 10 20\n2 10 2O\n",
         "grid.txt, line 2: not numbers: \"2 10 2O\""},
        {"nan_and_infinity", "1 nan 20\n", "grid.txt, line 1: not numbers: \"1 nan 20\""},
        {"second_header", "lon lat\nlon lat\n", "grid.txt, line 2: not numbers: \"lon lat\""},
        {"four_fields", "1 2 3 4\n",
         "grid.txt, line 1: expected \"record lon lat\" or \"lon lat\", found 4 fields"},
        {"forms_mixed", "10 20\n2 11 21\n",
         "grid.txt, line 2: expected 2 fields as on the lines before, found 3"},
        {"header_and_lines_differ", "record lon lat\n10 20\n",
         "grid.txt, line 2: the header names 3 columns, this line has 2"},
        {"blank_line_among_bare_lines", "10 20\n\n11 21\n",
         "grid.txt, line 2: a blank line among \"lon lat\" lines, whose line numbers are the "
         "record numbers"},
        {"empty_field", "1,,10,20\n", "grid.txt, line 1: a comma with no value beside it"},
        {"record_number_0", "0 10 20\n",
         "grid.txt, line 1: the record number \"0\" is not a whole number from 1 to 999999"},
        {"record_number_with_decimals", "1.5 10 20\n",
         "grid.txt, line 1: the record number \"1.5\" is not a whole number from 1 to 999999"},
        {"record_number_too_large", "1000000 10 20\n",
         "grid.txt, line 1: the record number \"1000000\" is not a whole number from 1 to 999999"},
        {"semicolons", "record;lon;lat\n1;10;20\n",
         "grid.txt, line 1: fields separated by ';': separate them by blanks, tabs or commas"},
        {"bars_after_good_lines", "1 10 20\n2|11|21\n",
         "grid.txt, line 2: fields separated by '|': separate them by blanks, tabs or commas"},
        {"nothing", "\n\n", "grid.txt holds no coordinates"},
        {"header_only", "lon,lat\n", "grid.txt holds no coordinates"},
    };
}

class CoordinatesRefusal : public ::testing::TestWithParam<refusal_case> {};

TEST_P(CoordinatesRefusal, NamesTheLine) {
    try {
        parse_coordinates(GetParam().text, "grid.txt");
        // FAIL returns from the test, so an accepted text is reported here and the checks in the
        // handler are not run.
        FAIL() << "accepted";
    } catch (const study_failure& e) {
        EXPECT_EQ(e.cause(), failure_cause::refused);
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, CoordinatesRefusal, ::testing::ValuesIn(refusal_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CoordinatesCover, NamesTheFirstFewRecordsWithout) {
    // Record 50 is in none of the lists asked about below, and its extra place is not reported.
    const coordinate_table table = {{1, {0, 0}}, {3, {0, 0}}, {50, {0, 0}}};
    EXPECT_EQ(records_without_coordinates(table, {1, 3}, "grid.txt"), "");
    EXPECT_EQ(records_without_coordinates(table, {1, 2, 3}, "grid.txt"),
              "grid.txt has no coordinates for 1 of the study's 3 complete records: 2");
    // Of the eight records listed, the table has just 1, which leaves seven: 2, 4, 5, 6, 7, 8 and
    // 9. The message counts all seven but names five, then "...".
    EXPECT_EQ(
        records_without_coordinates(table, {1, 2, 4, 5, 6, 7, 8, 9}, "grid.txt"),
        "grid.txt has no coordinates for 7 of the study's 8 complete records: 2, 4, 5, 6, 7, ...");
}

struct kept_case {
    const char* name;
    const char* text;
    const char* kept;
};

class CoordinatesKept : public ::testing::TestWithParam<kept_case> {};

TEST_P(CoordinatesKept, ReadBackAsTheyWere) {
    const coordinate_table table = parse_coordinates(GetParam().text, "g");
    const std::string kept = coordinates_csv(table);
    EXPECT_EQ(kept, GetParam().kept);
    // The written text has to pass the same parser, header included, and a second reading must not
    // shift a longitude again.
    const coordinate_table again = parse_coordinates(kept, "coordinates.csv");
    ASSERT_EQ(again.size(), table.size());
    for (const auto& [record, place] : table) {
        EXPECT_EQ(again.at(record).lon, place.lon);
        EXPECT_EQ(again.at(record).lat, place.lat);
    }
}

// Both rows describe the same places, since 282.7 - 360 = -77.3. Written as -77.3, record 3 turns
// record 1's 359.9 into -0.1; written as 282.7, it leaves no negative longitude and 359.9 is kept.
// Each output therefore holds one convention and reads back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Conventions, CoordinatesKept,
    ::testing::Values(kept_case{"mixed", "1 359.9 -0.5\n2 0.1 89.999\n3 -77.3 10\n",
                                "record,lon,lat\n1,-0.1,-0.5\n2,0.1,89.999\n3,-77.3,10\n"},
                      kept_case{"east_to_360", "1 359.9 -0.5\n2 0.1 89.999\n3 282.7 10\n",
                                "record,lon,lat\n1,359.9,-0.5\n2,0.1,89.999\n3,282.7,10\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace calver::study
