// The map of one study minus another over the same grid: its numbers are the
// differences of the two study_summary.csv files, computed here on whole
// thousandths; the scale is centred on 0 and the title names both studies.
// Studies whose places differ are refused, naming the first record, and leave
// neither figure nor numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "figure_files.hpp"
#include "map_fixture.hpp"
#include "support/expected_text.hpp"
#include "support/run_program.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// Both fields are planes that give whole thousandths at half-degree steps, so lround only removes
// floating-point noise. At record 1 (-112, 34) this one gives -700 + 150 = -550.
long field_a(double lon, double lat) {
    return std::lround((lon + 111) * 700 - (lat - 34.5) * 300);
}
// At record 1 this gives -450 + 100 + 125 = -225, so A minus B is -325 there.
long field_b(double lon, double lat) {
    return std::lround((lat - 34.5) * 900 - (lon + 111) * 100 + 125);
}

// Two studies of 15 records on the same 5 x 3 grid. A test may change a_ or b_ first; minus() then
// writes both folders as they stand and runs the program.
class StudyMinus : public ::testing::Test {
  protected:
    void SetUp() override {
        a_ = grid_records(steps(-112, -110, 0.5), steps(34, 35, 0.5), field_a);
        b_ = grid_records(steps(-112, -110, 0.5), steps(34, 35, 0.5), field_b);
        // Index 3 is record 4 and index 8 below is record 9: different places, so each gap is met
        // with a value on the other side.
        a_[3].vce.reset();  // no value in A
        b_[8].vce.reset();  // nor in B
    }
    void write(const std::string& name, const std::vector<grid_record>& records) {
        std::filesystem::create_directories(dir_.file(name));
        dir_.write(name + "/study_summary.csv", study_summary_csv(records));
        dir_.write(name + "/coordinates.csv", coordinates_csv(records));
    }
    transcript minus(const std::string& out) {
        write("wet", a_);
        write("dry", b_);
        return run_command({CALVER_PLOT_EXE, "--verbose", "--study", "wet", "--minus", "dry",
                            "--map", "VCE", "-o", out, "--values", "diff.csv"},
                           dir_.path(), "");
    }
    std::vector<grid_record> a_, b_;
    scratch_dir dir_;
};

TEST_F(StudyMinus, TheValuesAreTheDifferencesOfTheTwoSummaries) {
    const transcript run = minus("diff.svg");
    ASSERT_EQ(run.status, 0) << describe(run);
    // The differences, from the two files' numbers.
    std::string want = "record,lon,lat,statistic,quantile,value_a,value_b,difference\n";
    // Pairing by index works because both grids list the same places in the same order. Where one
    // study has no value, its field and the difference are empty while the other study's value
    // still appears.
    for (std::size_t k = 0; k < a_.size(); ++k) {
        const grid_record& a = a_[k];
        const grid_record& b = b_[k];
        want += std::to_string(a.record) + "," + a.lon + "," + a.lat + ",VCE,0.5," +
                (a.vce ? decimal(*a.vce) : "") + "," + (b.vce ? decimal(*b.vce) : "") + "," +
                (a.vce && b.vce ? decimal(*a.vce - *b.vce) : "") + "\n";
    }
    EXPECT_EQ(dir_.read("diff.csv"), want);

    const auto panels = read_report(run.out);
    const panel_report& bar = panels.at("COLORBAR");
    // The differences themselves run from -1525 to 1275 thousandths, so limits taken straight from
    // the data would fail this check.
    EXPECT_EQ(bar.y0, -bar.y1) << "centred on 0";
    const svg_figure svg = read_svg(dir_.read("diff.svg"));
    auto has = [&](const std::string& text) {
        for (const svg_text& t : svg.texts)
            if (t.text == text) return true;
        return false;
    };
    EXPECT_TRUE(
        has("verification coefficient of efficiency (VCE), median, each record's latest "
            "model: study wet minus study dry: 13 of 15 records"));
    // The title's 13 of 15 leaves out records 4 and 9, the same two places the legend counts as
    // having no value.
    EXPECT_TRUE(has("VCE, median, difference"));
    EXPECT_TRUE(has("no value: 2 places"));
    EXPECT_FALSE(has("•")) << "no marks of skill on a difference";
}

TEST_F(StudyMinus, StudiesWhosePlacesDifferAreRefused) {
    // Index 6 is record 7 and index 9 is record 10; the message has to name the earlier one. Both
    // files of the dry study are written from b_, so they still agree with each other and only the
    // two studies differ.
    b_[6].lat = "35.25";
    b_[9].lon = "-109";
    const transcript run = minus("diff.png");
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_NE(run.err.find("record 7 lies at"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the two studies' places differ"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("diff.png")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("diff.csv")));
}

TEST_F(StudyMinus, MinusNeedsAMap) {
    // Both studies are written in full, so the refusal comes from the arguments: --minus is given
    // without --map.
    write("wet", a_);
    write("dry", b_);
    const transcript run = run_command(
        {CALVER_PLOT_EXE, "--study", "wet", "--minus", "dry", "-o", "d.png"}, dir_.path(), "");
    EXPECT_EQ(run.status, 2) << describe(run);
    EXPECT_NE(run.err.find("--minus"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("d.png")));
}

}  // namespace
}  // namespace calver::testing
