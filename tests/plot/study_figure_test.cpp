// The figure of a study whose records share their nests, from a
// study_summary.csv written here for five records whose medians are known: by
// first year of the models, the median over records of the records' medians,
// the band of their 5th to 95th percentile, the share of records with a median
// VRE and VCE above 0, and the number of records.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "figure_files.hpp"
#include "study_fixture.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// Every record has the nests 1650, 1700 and 1750: the figure groups by first
// year. Record 5's third model has NaN medians.
constexpr int kYearsDrawn = 3;
constexpr std::array<int, kYearsDrawn> kDrawnYears = {1650, 1700, 1750};
constexpr std::array<int, kYearsDrawn> kRecordCounts = {5, 5, 5};

// Sorted and counted from 1: N=5 gives median value 3, 5th percentile value 1
// (0.05 * 5 - 0.5 truncates to 0, raised to 1) and 95th value 5; N=4 gives the
// mean of values 2 and 3, value 1 and value 4 (0.95 * 4 + 0.5 = 4.3).
struct expected_point {
    double median, p05, p95;
};
constexpr std::array<expected_point, kYearsDrawn> kVreExpected = {{
    {0.300, -0.200, 0.500},  // -0.2 0.1 0.3 0.4 0.5
    {0.150, -0.100, 0.350},  // -0.1 -0.05 0.15 0.25 0.35
    {0.300, 0.000, 0.600},   // 0 0.2 0.4 0.6; the NaN is left out
}};
constexpr std::array<expected_point, kYearsDrawn> kVceExpected = {{
    {0.050, -0.300, 0.400},  // -0.3 -0.1 0.2 0.4
    {0.150, 0.050, 0.300},   // 0.05 0.1 0.15 0.2 0.3
    {0.000, -0.200, 0.300},  // -0.2 -0.1 0.1 0.3
}};
// Percent of the records with the row whose median is above 0 (a NaN is not).
constexpr std::array<double, kYearsDrawn> kVreShare = {80.0, 60.0, 60.0};
constexpr std::array<double, kYearsDrawn> kVceShare = {40.0, 100.0, 40.0};

class StudyFigure : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_.file("pines"));
        dir_.write("pines/study_summary.csv", study_csv(nests::shared));
    }
    scratch_dir dir_;
};

TEST_F(StudyFigure, DrawsTheMediansOfTheRecordsMediansAndTheSharesAboveZero) {
    const transcript run = run_command(
        {CALVER_PLOT_EXE, "--verbose", "--study", "pines/", "-o", "study.svg"}, dir_.path(), "");
    ASSERT_EQ(run.status, 0) << describe(run);
    EXPECT_EQ(run.err, "");

    const auto panels = read_report(run.out);
    ASSERT_EQ(panels.size(), 8u) << run.out;
    const panel_report& vre = panels.at("VRE");
    const panel_report& vce = panels.at("VCE");
    const panel_report& share = panels.at("SHARE");
    const panel_report& count = panels.at("COUNT");
    for (const panel_report* p : {&vre, &vce, &share}) {
        EXPECT_LT(p->x0, 1650.0);
        EXPECT_GT(p->x1, 1750.0);
    }
    EXPECT_TRUE(vre.y0 <= -0.2 && vre.y1 >= 0.6) << run.out;
    EXPECT_TRUE(vce.y0 <= -0.3 && vce.y1 >= 0.4) << run.out;
    EXPECT_TRUE(share.y0 <= 0.0 && share.y1 >= 100.0) << run.out;
    // The share panel lies under the six others, clear of them.
    for (const auto& [name, p] : panels) {
        if (name != "SHARE" && name != "COUNT") {
            EXPECT_GT(p.vy0, share.vy1) << name;
        }
    }

    const svg_figure svg = read_svg(dir_.read("study.svg"));
    EXPECT_EQ(svg.height, 1000.0) << "a study's default page";
    EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(), [](const svg_text& t) {
        return t.text == "pines: skill of 5 records";
    }));

    struct statistic_case {
        const panel_report& panel;
        const std::array<expected_point, kYearsDrawn>& expected;
        const char* name;
    };
    for (const statistic_case& c :
         {statistic_case{vre, kVreExpected, "VRE"}, statistic_case{vce, kVceExpected, "VCE"}}) {
        std::vector<point> median, band;
        for (std::size_t m = 0; m < kYearsDrawn; ++m) {
            median.push_back(page_point(svg, c.panel, kDrawnYears[m], c.expected[m].median));
            band.push_back(page_point(svg, c.panel, kDrawnYears[m], c.expected[m].p95));
        }
        for (std::size_t m = kYearsDrawn; m-- > 0;)
            band.push_back(page_point(svg, c.panel, kDrawnYears[m], c.expected[m].p05));
        EXPECT_NE(find_line(svg, median), nullptr) << c.name << ": the median line";
        EXPECT_NE(find_polygon(svg, band), nullptr) << c.name << ": the band";
    }

    std::vector<point> vre_share, vce_share, records;
    for (std::size_t m = 0; m < kYearsDrawn; ++m) {
        vre_share.push_back(page_point(svg, share, kDrawnYears[m], kVreShare[m]));
        vce_share.push_back(page_point(svg, share, kDrawnYears[m], kVceShare[m]));
        records.push_back(page_point(svg, count, kDrawnYears[m], kRecordCounts[m]));
    }
    // The count shares the share panel's frame, on an axis of its own.
    EXPECT_EQ(count.vx0, share.vx0);
    EXPECT_EQ(count.vy1, share.vy1);
    EXPECT_EQ(count.y0, 0.0);
    EXPECT_GE(count.y1, 5.0);
    for (const char* name : {"First year of the model", "Records above 0 (%)"})
        EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(), [&](const svg_text& t) {
            return t.text == name;
        })) << name;
    EXPECT_NE(find_line(svg, records), nullptr) << "the number of records of each year";
    // The count axis runs from 0 to a whole number, labelled as one.
    EXPECT_EQ(count.y1, std::round(count.y1));
    const std::string top = std::to_string(static_cast<int>(count.y1));
    EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(), [&](const svg_text& t) {
        return t.text == top;
    })) << top;
    EXPECT_FALSE(std::any_of(svg.texts.begin(), svg.texts.end(), [](const svg_text& t) {
        return t.text == "0.5" || t.text == "1.5" || t.text == "2.5";
    })) << "no half records";
    for (const char* label :
         {"5th–95th percentile of the records' medians", "records (right axis)"})
        EXPECT_TRUE(std::any_of(svg.texts.begin(), svg.texts.end(), [&](const svg_text& t) {
            return t.text == label;
        })) << label;
    const svg_polyline* vre_line = find_line(svg, vre_share);
    const svg_polyline* vce_line = find_line(svg, vce_share);
    ASSERT_NE(vre_line, nullptr) << "the share of records with VRE above 0";
    ASSERT_NE(vce_line, nullptr) << "the share of records with VCE above 0";
    EXPECT_NE(vre_line->stroke, vce_line->stroke) << "the two shares are told apart";
}

TEST_F(StudyFigure, PdfPutsTheSharePanelOnASecondA4Page) {
    const transcript run = run_command(
        {CALVER_PLOT_EXE, "--verbose", "--study", "pines", "-o", "study.pdf"}, dir_.path(), "");
    ASSERT_EQ(run.status, 0) << describe(run);
    const auto panels = read_report(run.out);
    ASSERT_EQ(panels.size(), 8u) << run.out;
    // On a page of its own the share panel takes most of the page.
    EXPECT_GT(panels.at("SHARE").vy1 - panels.at("SHARE").vy0, 0.6);
    EXPECT_GT(panels.at("SHARE").vx1 - panels.at("SHARE").vx0, 0.8);

    const std::string pdf = dir_.read("study.pdf");
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos) << "two pages";
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 842 595 ]"), std::string::npos) << "A4 landscape";
}

}  // namespace
}  // namespace calver::testing
