// A figure of one summary file, drawn from values the test writes itself: the
// SVG holds the panels' text and draws the band and the median where the
// printed window and frame put them; the PNG is the size asked for and has
// something drawn in every panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "figure_files.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

constexpr int kModels = 4;
constexpr std::array<int, kModels> kYears = {1700, 1725, 1750, 1800};

// Per model, per statistic: median, 5th and 95th percentile in thousandths.
// CVRE's first 5th percentile fills all 8 columns.
using model_values = std::array<std::array<long, 3>, kStatistics>;
const std::array<model_values, kModels> kValues = {{
    {{{400, 300, 500},
      {350, -100000, 450},
      {380, 200, 520},
      {360, 180, 500},
      {250, -50, 480},
      {150, -150, 400}}},
    {{{450, 350, 550},
      {400, 300, 500},
      {420, 250, 560},
      {400, 220, 540},
      {300, 20, 520},
      {200, -80, 430}}},
    {{{480, 380, 580},
      {430, 330, 530},
      {450, 280, 600},
      {430, 260, 570},
      {350, 80, 560},
      {260, -20, 470}}},
    {{{520, 420, 610},
      {470, 370, 560},
      {500, 330, 640},
      {470, 300, 610},
      {420, 150, 620},
      {320, 40, 520}}},
}};

constexpr std::size_t kVre = 4;

std::string summary_text() {
    std::string text = right("MOD", 6);
    for (const std::string& name : kStatisticNames)
        text += right(name + "MD", 8) + right(name + "05", 8) + right(name + "95", 8);
    text += "\n";
    for (int m = 0; m < kModels; ++m) {
        std::string line = integer_field(kYears[static_cast<std::size_t>(m)], 6);
        for (const auto& statistic : kValues[static_cast<std::size_t>(m)])
            for (long milli : statistic)
                line += f83(milli);
        EXPECT_EQ(line.size(), 150u);
        text += line + "\n";
    }
    return text;
}

double value(std::size_t model, std::size_t statistic, std::size_t part) {
    return static_cast<double>(kValues[model][statistic][part]) / 1000.0;
}

// A run in a study's record folder, which names the figure.
class SummaryFigure : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(dir_.file("record_12"));
        dir_.write(summary_, summary_text());
    }
    transcript plot(const std::vector<std::string>& options) {
        std::vector<std::string> argv = {CALVER_PLOT_EXE, "--verbose", summary_};
        argv.insert(argv.end(), options.begin(), options.end());
        return run_command(argv, dir_.path(), "");
    }

    scratch_dir dir_;
    const std::string summary_ = "record_12/Vorlik_CalVer_Stats_Summary.txt";
};

double luminance(const std::string& colour) {
    const unsigned long rgb = std::stoul(colour.substr(1), nullptr, 16);
    return (0.2126 * static_cast<double>((rgb >> 16) & 0xFF) +
            0.7152 * static_cast<double>((rgb >> 8) & 0xFF) +
            0.0722 * static_cast<double>(rgb & 0xFF)) /
           255.0;
}

std::string describe(const std::vector<point>& points) {
    std::string text;
    for (const point& p : points)
        text += " (" + std::to_string(p.first) + ", " + std::to_string(p.second) + ")";
    return text;
}

TEST_F(SummaryFigure, SvgHoldsTheTextAndDrawsBandAndMedianWhereTheWindowPutsThem) {
    const transcript run = plot({"-o", "figure.svg"});
    ASSERT_EQ(run.status, 0) << describe(run);
    const auto panels = read_report(run.out);
    ASSERT_EQ(panels.size(), 6u) << run.out;

    // Every panel's window takes in its values, whole years on the year axis,
    // and 0 where RE and CE are judged against it.
    for (std::size_t s = 0; s < kStatistics; ++s) {
        const panel_report& p = panels.at(kStatisticNames[s]);
        EXPECT_LT(p.x0, kYears.front());
        EXPECT_GT(p.x1, kYears.back());
        EXPECT_EQ(p.x0, static_cast<double>(static_cast<long>(p.x0)));
        for (std::size_t m = 0; m < kModels; ++m) {
            for (std::size_t part = 0; part < 3; ++part) {
                EXPECT_LE(p.y0, value(m, s, part)) << kStatisticNames[s];
                EXPECT_GE(p.y1, value(m, s, part)) << kStatisticNames[s];
            }
        }
        if (kStatisticNames[s] == "CVRE" || kStatisticNames[s] == "VRE" ||
            kStatisticNames[s] == "VCE") {
            EXPECT_TRUE(p.y0 <= 0.0 && p.y1 >= 0.0) << kStatisticNames[s];
        }
        EXPECT_TRUE(0.0 <= p.vx0 && p.vx0 < p.vx1 && p.vx1 <= 1.0);
        EXPECT_TRUE(0.0 <= p.vy0 && p.vy0 < p.vy1 && p.vy1 <= 1.0);
    }

    const svg_figure svg = read_svg(dir_.read("figure.svg"));
    EXPECT_EQ(svg.width, 1200.0);
    EXPECT_EQ(svg.height, 800.0);
    EXPECT_EQ(svg.group_transform, "matrix(1 0 0 -1 0 800)");

    auto count = [&](const std::string& text) {
        return std::count_if(svg.texts.begin(), svg.texts.end(),
                             [&](const svg_text& t) { return t.text == text; });
    };
    EXPECT_EQ(count("Record 12"), 1);
    // Each statistic's full name once, as its panel's title, and its
    // abbreviation once, on the value axis.
    const char* const long_names[] = {
        "calibration R squared",           "calibration cross-validation reduction of error",
        "verification R squared",          "verification regression R squared",
        "verification reduction of error", "verification coefficient of efficiency"};
    for (std::size_t s = 0; s < kStatisticNames.size(); ++s) {
        EXPECT_EQ(count(kStatisticNames[s]), 1) << kStatisticNames[s] << ": its value axis";
        EXPECT_EQ(count(long_names[s]), 1) << long_names[s] << ": the panel's title";
    }
    EXPECT_EQ(count("First year of the model"), 6);
    for (const char* year : {"1700", "1800"})
        EXPECT_EQ(count(year), 6) << year;
    for (const svg_text& t : svg.texts) {
        EXPECT_EQ(t.text.find("e+"), std::string::npos) << t.text;
        EXPECT_EQ(t.text.find("10^"), std::string::npos) << t.text;
    }
    EXPECT_EQ(count("median over the replicates"), 1);
    EXPECT_EQ(count("5th to 95th percentile"), 1);

    // The VRE panel: the band runs along the 95th percentiles and back along
    // the 5th, the median joins the models from left to right.
    const panel_report& vre = panels.at("VRE");
    std::vector<point> band, median;
    for (std::size_t m = 0; m < kModels; ++m)
        band.push_back(page_point(svg, vre, kYears[m], value(m, kVre, 2)));
    for (std::size_t m = kModels; m-- > 0;)
        band.push_back(page_point(svg, vre, kYears[m], value(m, kVre, 1)));
    for (std::size_t m = 0; m < kModels; ++m)
        median.push_back(page_point(svg, vre, kYears[m], value(m, kVre, 0)));

    const svg_polyline* band_drawn = find_polygon(svg, band);
    const svg_polyline* median_drawn = find_line(svg, median);
    ASSERT_NE(band_drawn, nullptr) << "no filled polygon at" << describe(band);
    ASSERT_NE(median_drawn, nullptr) << "no line at" << describe(median);
    EXPECT_LT(band_drawn->order, median_drawn->order) << "the band lies under the line";
    EXPECT_GT(luminance(band_drawn->fill), 0.7) << band_drawn->fill << ": a light band";
    EXPECT_LT(luminance(median_drawn->stroke), 0.5) << median_drawn->stroke << ": a dark line";

    // The line at 0 crosses the RE and CE panels, dashed, and no other: short
    // level strokes at 0 cover a good part of the frame's width but not all
    // of it (the frame and the grid are long strokes).
    for (std::size_t s = 0; s < kStatistics; ++s) {
        const panel_report& p = panels.at(kStatisticNames[s]);
        if (p.y0 > 0.0 || p.y1 < 0.0) continue;
        const point from = page_point(svg, p, p.x0, 0.0);
        const point to = page_point(svg, p, p.x1, 0.0);
        const double width = to.first - from.first;
        double dashes = 0.0;
        for (const svg_polyline& line : svg.polylines) {
            if (line.fill != "none" || line.points.size() != 2) continue;
            const point& a = line.points[0];
            const point& b = line.points[1];
            const double length = std::abs(b.first - a.first);
            if (std::abs(a.second - from.second) < 0.1 && std::abs(b.second - from.second) < 0.1 &&
                std::min(a.first, b.first) >= from.first - 0.1 &&
                std::max(a.first, b.first) <= to.first + 0.1 && length < 0.2 * width) {
                dashes += length;
            }
        }
        const std::string& name = kStatisticNames[s];
        if (name == "CVRE" || name == "VRE" || name == "VCE") {
            EXPECT_TRUE(dashes > 0.3 * width && dashes < 0.95 * width) << name << " " << dashes;
        } else {
            EXPECT_LT(dashes, 0.05 * width) << name;
        }
    }
}

// SVG and PDF pages in the units journals ask for: points, cm, mm, inches.
TEST_F(SummaryFigure, SvgAndPdfTakeCentimetresAndInches) {
    ASSERT_EQ(plot({"-o", "cm.pdf", "--width", "17cm", "--height", "11cm"}).status, 0);
    EXPECT_NE(dir_.read("cm.pdf").find("/MediaBox [ 0 0 482 312 ]"), std::string::npos)
        << "17 x 11 cm is 482 x 312 points";
    ASSERT_EQ(plot({"-o", "in.svg", "--width", "6.5in", "--height", "4in"}).status, 0);
    const svg_figure svg = read_svg(dir_.read("in.svg"));
    EXPECT_EQ(svg.width, 468.0);
    EXPECT_EQ(svg.height, 288.0);
    ASSERT_EQ(plot({"-o", "a4.pdf"}).status, 0);
    EXPECT_NE(dir_.read("a4.pdf").find("/MediaBox [ 0 0 842 595 ]"), std::string::npos)
        << "A4 landscape by default";
}

// Without --verbose a figure is drawn without a word on standard output.
TEST_F(SummaryFigure, QuietWithoutVerbose) {
    const transcript run =
        run_command({CALVER_PLOT_EXE, summary_, "-o", "quiet.png"}, dir_.path(), "");
    EXPECT_TRUE(same_transcript(run, {"", "", 0}));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("quiet.png")));
}

TEST_F(SummaryFigure, PngIsTheSizeAskedForAndEveryPanelHasItsDrawing) {
    struct size_case {
        std::vector<std::string> options;
        std::uint32_t width, height;
    };
    for (const size_case& c :
         {size_case{{}, 1200, 800}, size_case{{"--width", "900", "--height", "700"}, 900, 700}}) {
        std::vector<std::string> options = {"-o", "figure.png"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const transcript run = plot(options);
        ASSERT_EQ(run.status, 0) << describe(run);
        const std::string bytes = dir_.read("figure.png");
        const png_image size = read_png(bytes, false);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        if (!png_pixels_readable()) continue;  // without zlib, the size is all
        const png_image image = read_png(bytes);

        std::vector<std::uint32_t> colours(image.pixels);
        std::sort(colours.begin(), colours.end());
        colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
        EXPECT_GE(colours.size(), 5u) << "paper, ink, band, line and more";

        for (const auto& [name, p] : read_report(run.out)) {
            const auto x0 = static_cast<std::uint32_t>(p.vx0 * image.width) + 2;
            const auto x1 = static_cast<std::uint32_t>(p.vx1 * image.width) - 2;
            const auto y0 = static_cast<std::uint32_t>((1.0 - p.vy1) * image.height) + 2;
            const auto y1 = static_cast<std::uint32_t>((1.0 - p.vy0) * image.height) - 2;
            // Inked pixels: darker or more coloured than the light grey of
            // the grid. A frame with ticks and no drawing has about 2 % of
            // them; the thinnest band here, CVRE's, about 8 %.
            std::size_t inked = 0, all = 0;
            for (std::uint32_t y = y0; y < y1; ++y) {
                for (std::uint32_t x = x0; x < x1; ++x) {
                    const std::uint32_t colour = image.at(x, y);
                    const std::uint32_t darkest =
                        std::min({(colour >> 16) & 0xFFu, (colour >> 8) & 0xFFu, colour & 0xFFu});
                    ++all;
                    if (darkest < 0xD0) ++inked;
                }
            }
            EXPECT_GT(static_cast<double>(inked) / static_cast<double>(all), 0.04) << name;
        }
    }
}

}  // namespace
}  // namespace calver::testing
