// The regions of skill through time: a regions file read or refused line by
// line, boxes across the antimeridian and across 0 in either convention of
// longitudes, and the kept text read back to the same boxes.

#include "study/outputs/regions.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "study/failure.hpp"

namespace calver::study {
namespace {

// One text that parse_regions must refuse, with the whole message it must give. The message is
// compared in full, so a change to its wording, to the line it names or to the way it quotes a
// field fails here.
struct bad_case {
    const char* name;
    const char* text;
    const char* message;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside its type.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const bad_case& c, std::ostream* os) {
    *os << c.name;
}

// Lines count from 1, and comment and blank lines count too: both "# boxes\neurope ..." and
// "\neurope ..." put the bad line at 2. The second "a" has other longitudes than the first, so the
// name alone makes it a repeat. "inf", which the C library's number readers accept, is refused in
// the same words as "forty".
std::vector<bad_case> bad_cases() {
    return {
        {"too_few_fields", "# boxes\neurope -10 40 35\n",
         "boxes.txt, line 2: expected 5 fields \"name lon_min lon_max lat_min lat_max\", found 4"},
        {"too_many_fields", "europe -10 40 35 70 1\n",
         "boxes.txt, line 1: expected 5 fields \"name lon_min lon_max lat_min lat_max\", found 6"},
        {"not_a_number", "\neurope -10 forty 35 70\n",
         "boxes.txt, line 2: lon_max \"forty\" is not a number"},
        {"latitude_out_of_range", "polar 0 10 80 90.5\n",
         "boxes.txt, line 1: lat_max 90.5 is outside -90 to 90"},
        {"latitudes_reversed", "band 0 10 40 30\n",
         "boxes.txt, line 1: lat_min is greater than lat_max"},
        {"named_twice", "a 0 10 0 10\nb 0 10 0 10\na 5 6 0 10\n",
         "boxes.txt, line 3: the region \"a\" is named twice"},
        {"reserved_name", "north 0 10 0 10\n",
         "boxes.txt, line 1: the name \"north\" is the study's own region"},
        {"name_with_a_comma", "a,b 0 10 0 10\n",
         "boxes.txt, line 1: the name \"a,b\" is not letters, digits, _ - or . alone"},
        {"infinite", "a 0 inf 0 10\n", "boxes.txt, line 1: lon_max \"inf\" is not a number"},
    };
}

// Carries no state of its own; it only ties the table above to the test below.
class BadRegionsLine : public ::testing::TestWithParam<bad_case> {};

// If the text is accepted, FAIL records that and returns from the test. Only study_failure is
// caught here, so an exception of another type goes up to GoogleTest, which reports it as a
// failure. The cause is checked as well as the text: a bad line must count as refused input.
TEST_P(BadRegionsLine, IsRefusedNamingTheLine) {
    const bad_case& c = GetParam();
    try {
        parse_regions(c.text, "boxes.txt");
        FAIL() << "not refused";
    } catch (const study_failure& failure) {
        EXPECT_EQ(std::string(failure.what()), c.message);
        EXPECT_EQ(failure.cause(), failure_cause::refused);
    }
}

// The name of each case becomes the end of its test's name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadRegionsLine, ::testing::ValuesIn(bad_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Covers a comment ended by CR LF, an empty line, leading blanks, a tab between fields and a
// comment after the last field.
TEST(Regions, CommentsBlankLinesAndTabs) {
    const std::vector<region> boxes = parse_regions(
        "# name lon_min lon_max lat_min lat_max\r\n\n  europe\t-10 40 35 70 # west\n"
        "pacific 170 -120 -30 30\n",
        "boxes.txt");
    // An ASSERT, because boxes[1] below must not be read when fewer boxes came back.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].name, "europe");
    EXPECT_EQ(boxes[0].lon_min, -10);
    EXPECT_EQ(boxes[0].lat_max, 70);
    EXPECT_EQ(boxes[1].name, "pacific");
    // Longitudes may run downward, 170 to -120, and are kept as written, since that is how a box
    // crosses the antimeridian. Latitudes in that order are refused, as the case
    // latitudes_reversed shows.
    EXPECT_EQ(boxes[1].lon_max, -120);
    // A file without a single box is an empty list, not a failure.
    EXPECT_TRUE(parse_regions("# none\n\n", "boxes.txt").empty());
}

// The place is given as longitude, then latitude; the box as its kind and name, then the limits in
// the order of a file line.
struct inside_case {
    const char* name;
    region box;
    grid_point place;
    bool inside;
};

void PrintTo(const inside_case& c, std::ostream* os) {
    *os << c.name;
}

// The places test a box against both conventions of longitude: 210 is the meridian of -150, inside
// 170 to -120, and 355 is that of -5, inside -10 to 40. Edges belong to the box, so the corner at
// -120, 30 is inside while -119.5 is not.
std::vector<inside_case> inside_cases() {
    const region pacific{region::kind::box, "pacific", 170, -120, -30, 30};
    // The same box as pacific with its east edge written from 0 to 360: 240 - 360 = -120. Likewise
    // 350 in europe_360 is the -10 of europe.
    const region pacific_360{region::kind::box, "pacific", 170, 240, -30, 30};
    const region europe{region::kind::box, "europe", -10, 40, 35, 70};
    const region europe_360{region::kind::box, "europe", 350, 40, 35, 70};
    // Its two edges are one meridian, so bringing both into a single turn would leave a box of no
    // width. The cases at 123.4 and at 180 guard against that.
    const region globe{region::kind::box, "globe", -180, 180, -90, 90};
    return {
        {"across_180_east_side", pacific, {175, 0}, true},
        {"across_180_west_side", pacific, {-150, 0}, true},
        {"across_180_as_0_360", pacific, {210, 0}, true},
        {"across_180_edge", pacific, {-120, 30}, true},
        {"across_180_outside", pacific, {0, 0}, false},
        {"across_180_beyond_edge", pacific, {-119.5, 0}, false},
        {"across_180_box_in_0_360", pacific_360, {-150, 0}, true},
        {"across_180_box_in_0_360_outside", pacific_360, {100, 0}, false},
        {"across_0_west", europe, {-5, 50}, true},
        {"across_0_west_as_0_360", europe, {355, 50}, true},
        {"across_0_box_in_0_360", europe_360, {-5, 50}, true},
        {"across_0_box_in_0_360_east", europe_360, {20, 50}, true},
        {"across_0_south_of_it", europe, {0, 34.9}, false},
        {"across_0_outside", europe_360, {100, 50}, false},
        {"the_whole_globe", globe, {123.4, -89}, true},
        {"the_whole_globe_at_its_edge", globe, {180, 0}, true},
    };
}

class RegionBox : public ::testing::TestWithParam<inside_case> {};

TEST_P(RegionBox, HoldsWhatItShould) {
    const inside_case& c = GetParam();
    EXPECT_EQ(c.box.contains(c.place), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionBox, ::testing::ValuesIn(inside_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Regions, KeptTextReadsBackToTheSameBoxes) {
    const std::vector<region> boxes =
        parse_regions("a -10.125 40 35 70\nb 170 -120.1 -30 30\nc 0.1 359.9 -90 90\n", "boxes");
    // The limits are compared for exact equality below. Values such as 0.1 and -120.1 have no
    // exact binary form, so the text must carry enough digits to give back the same double.
    const std::vector<region> again = parse_regions(regions_text(boxes), "kept");
    ASSERT_EQ(again.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(again[i].name, boxes[i].name);
        EXPECT_EQ(again[i].lon_min, boxes[i].lon_min);
        EXPECT_EQ(again[i].lon_max, boxes[i].lon_max);
        EXPECT_EQ(again[i].lat_min, boxes[i].lat_min);
        EXPECT_EQ(again[i].lat_max, boxes[i].lat_max);
    }
    // Pins the text itself: the heading is a comment line that parse_regions skips, and each
    // number has no more digits than it was given with.
    EXPECT_EQ(regions_text(boxes),
              "# name lon_min lon_max lat_min lat_max\na -10.125 40 35 70\n"
              "b 170 -120.1 -30 30\nc 0.1 359.9 -90 90\n");
}

// The second argument decides whether north and south are added. The order matters too: the
// study's own regions come first, then the boxes of the file.
TEST(Regions, HemispheresOnlyWhereTheStudySpansTheEquator) {
    const std::vector<region> boxes = parse_regions("x 0 10 0 10\n", "boxes");
    std::vector<std::string> names;
    for (const region& r : study_regions(boxes, true, false))
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"all", "north", "south", "x"}));
    names.clear();
    for (const region& r : study_regions(boxes, false, false))
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"all", "x"}));
    const std::vector<region> built_in = study_regions({}, true, false);
    // Indexes 1 and 2 rely on the order all, north, south checked above. The equator belongs to
    // north alone, so a point on it is not counted in both hemispheres.
    EXPECT_TRUE(built_in[1].contains({0, 0}));   // north holds the equator
    EXPECT_FALSE(built_in[2].contains({0, 0}));  // south does not
    EXPECT_TRUE(built_in[2].contains({0, -0.001}));
    // With the third argument true, the region of the whole study ends at longitude 360.
    EXPECT_EQ(study_regions({}, false, true)[0].lon_max, 360);
}

TEST(Threshold, ReadsAFiniteNumber) {
    EXPECT_EQ(parse_threshold("0.2", "--skill-threshold"), 0.2);
    // -0 and 0 compare equal, so a test of the value could not tell them apart; the text shows
    // that the sign is gone.
    EXPECT_EQ(shortest_text(parse_threshold("-0", "--skill-threshold")), "0");
    // The whole text must be one finite number: characters after it, a second number, nan and inf
    // are refused like an empty text.
    for (const char* bad : {"", "x", "0.2x", "nan", "inf", "0.2 1"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parse_threshold(bad, "--skill-threshold"), study_failure);
    }
}

}  // namespace
}  // namespace calver::study
