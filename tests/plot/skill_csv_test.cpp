// study_skill_by_year.csv as calver_plot reads it: the layout with regions,
// a threshold and area shares, and the older one with counts above 0; what
// it refuses in the newer one.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "plot/skill_csv.hpp"

namespace calver {
namespace {

const std::string kHeader =
    "year,statistic,region,records,median_above,p05_above,threshold,weighting,"
    "area_share_median_above,area_share_p05_above,area_mean_median\n";

// The rows of one year, the same for every statistic but VRE.
std::string year_rows(int year, const std::string& region, const std::string& rest,
                      const std::string& vre_rest) {
    std::string rows;
    for (const char* name : {"CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"}) {
        rows += std::to_string(year) + "," + name + "," + region + "," +
                (std::string(name) == "VRE" ? vre_rest : rest) + "\n";
    }
    return rows;
}

// Parses from memory. The name passed here is only a label, and the expected messages open with
// it. A plot_failure passes through to the caller.
plot::skill_table read(const std::string& text) {
    std::istringstream in(text);
    return plot::read_skill_csv(in, "skill.csv");
}

TEST(SkillCsv, TakesTheRegionAllOfTheNewerLayout) {
    // VRE's numbers differ from the other statistics' in 1700 and 1701, and the north's differ
    // from those of all, so a row taken from the wrong statistic or region changes a value checked
    // below.
    const std::string csv =
        kHeader +
        year_rows(1700, "all", "4,2,1,0.2,cell_area,0.5,0.25,0.3",
                  "4,3,2,0.2,cell_area,0.750000,0.500000,0.400000") +
        year_rows(1700, "north", "2,2,2,0.2,cell_area,1,1,0.9", "2,2,2,0.2,cell_area,1,1,0.9") +
        year_rows(1701, "all", "5,0,0,0.2,cell_area,0,0,", "5,5,5,0.2,cell_area,1,1,");
    const plot::skill_table table = read(csv);
    EXPECT_EQ(table.years, (std::vector<int>{1700, 1701}));
    // One count per year, though six statistics and two regions carry one in 1700: the north's 2
    // must neither replace the 4 nor be added to it.
    EXPECT_EQ(table.records, (std::vector<int>{4, 5}));
    EXPECT_EQ(table.threshold, "0.2");
    EXPECT_EQ(table.weighting, "cell_area");
    const plot::skill_counts& vre = table.statistics[app::kVre];
    EXPECT_EQ(vre.median_above, (std::vector<int>{3, 5}));
    EXPECT_EQ(vre.p05_above, (std::vector<int>{2, 5}));
    EXPECT_EQ(vre.area_share_median_above, (std::vector<double>{0.75, 1.0}));
    EXPECT_EQ(vre.area_share_p05_above, (std::vector<double>{0.5, 1.0}));
    // Exact equality holds if 0.400000 is read as the double nearest to it, the same one the
    // literal 0.4 gives.
    EXPECT_EQ(vre.area_mean_median[0], 0.4);
    EXPECT_TRUE(std::isnan(vre.area_mean_median[1])) << "empty: no mean";
    EXPECT_TRUE(table.has_area_shares());
}

TEST(SkillCsv, ReadsTheOlderLayoutAsTheRegionAllAbove0) {
    // This header has no region, threshold, weighting or area columns, so the values expected for
    // them below are the reader's own defaults.
    std::string csv = "year,statistic,records,median_above_0,p05_above_0\n";
    for (const char* name : {"CRSQ", "CVRE", "VRSQ", "VRRQ", "VRE", "VCE"})
        csv += std::string("1800,") + name + ",3,2,1\n";
    const plot::skill_table table = read(csv);
    EXPECT_EQ(table.years, (std::vector<int>{1800}));
    EXPECT_EQ(table.records, (std::vector<int>{3}));
    EXPECT_EQ(table.threshold, "0");
    EXPECT_EQ(table.weighting, "");
    EXPECT_EQ(table.statistics[app::kVce].median_above, (std::vector<int>{2}));
    // A missing share is NaN rather than 0, which would read as no area with skill.
    EXPECT_TRUE(std::isnan(table.statistics[app::kVce].area_share_median_above[0]));
    EXPECT_FALSE(table.has_area_shares());
}

TEST(SkillCsv, WithoutCoordinatesTheAreaColumnsAreEmpty) {
    // The four trailing commas leave weighting and the three area columns empty while keeping the
    // row at full width. The counts must still be read.
    const plot::skill_table table =
        read(kHeader + year_rows(1750, "all", "2,1,0,0,,,,", "2,2,1,0,,,,"));
    EXPECT_EQ(table.statistics[app::kVre].median_above, (std::vector<int>{2}));
    EXPECT_FALSE(table.has_area_shares());
}

TEST(SkillCsv, RefusesWhatCalverStudyNeverWrites) {
    struct refusal {
        std::string csv, says;
    };
    const std::vector<refusal> cases = {
        {"year,statistic,records,median_above\n",
         "skill.csv:1: the header has no column \"region\""},
        {kHeader + year_rows(1700, "all", "2,1,0,0,cos_lat,1.5,0,0", "2,1,0,0,cos_lat,0,0,0"),
         "skill.csv:2: area_share_median_above is not a share from 0 to 1: \"1.5\""},
        {kHeader + year_rows(1700, "all", "2,1,0,zero,,,,", "2,1,0,0,,,,"),
         "skill.csv:2: threshold is not a number: \"zero\""},
        {kHeader + year_rows(1700, "all", "2,1,0,0,,,,", "2,1,0,0.5,,,,"),
         "skill.csv:6: the threshold is 0.5 here, 0 on line 2"},
        {kHeader + year_rows(1700, "all", "2,3,0,0,,,,", "2,1,0,0,,,,"),
         "skill.csv:2: more records above the threshold than records"},
        {kHeader + year_rows(1700, "north", "2,1,0,0,,,,", "2,1,0,0,,,,"),
         "skill.csv:2: no row of the region \"all\" after the header"},
    };
    for (const refusal& c : cases) {
        try {
            read(c.csv);
            // Reached only when read returns, so a text that is wrongly accepted fails the test
            // instead of passing unnoticed. The failure is not fatal, and the remaining cases
            // still run.
            ADD_FAILURE() << "taken: " << c.says;
        } catch (const plot::plot_failure& e) {
            EXPECT_EQ(e.cause(), plot::plot_failure_cause::data) << e.what();
            // Looks for the expected words anywhere in the message, so text around them does not
            // matter.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace calver
