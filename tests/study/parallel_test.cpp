// Several calver_study processes on disjoint records of one study folder at
// the same time, as a batch system or GNU parallel runs them, followed by
// --collect: the folder and the exit statuses are those of one run over all
// records.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

// The exit status of every job of a GNU parallel job log, by its last
// argument.
std::map<std::string, int> job_statuses(const std::string& log) {
    std::map<std::string, int> statuses;
    std::istringstream lines(log);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t'))
            columns.push_back(field);
        if (columns.size() < 9) continue;
        const std::string& command = columns[8];
        statuses[command.substr(command.rfind(' ') + 1)] = std::stoi(columns[6]);
    }
    return statuses;
}

TEST(StudyParallel, FourProcessesOnDisjointRecordsThenCollectLeaveWhatOneRunLeaves) {
    const std::string parallel = find_on_path("parallel");
    if (parallel.empty()) GTEST_SKIP() << "GNU parallel is not on PATH (Debian: parallel)";
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(8));  // records 9 and 10 fail
    const std::vector<std::string> common = {kListFile, "--tables", "--jobs", "1", "--quiet"};

    std::vector<std::string> whole = common;
    whole.insert(whole.end(), {"-o", out.file("whole")});
    transcript one_run = run_study(whole, data.path());
    ASSERT_EQ(one_run.status, 1) << describe(one_run);

    const std::string dir = out.file("parts");
    std::vector<std::string> argv = {"/usr/bin/env",
                                     "PARALLEL_HOME=" + out.file("parallel-home"),
                                     parallel,
                                     "--will-cite",
                                     "--joblog",
                                     out.file("joblog"),
                                     "-j",
                                     "4",
                                     CALVER_STUDY_EXE};
    argv.insert(argv.end(), common.begin(), common.end());
    argv.insert(argv.end(), {"-o", dir, "--records", "{}", ":::", "1-3", "4-6", "7-9", "10"});
    transcript parts = run_command(argv, data.path(), "", true);
    EXPECT_EQ(parts.status, 2) << describe(parts);  // GNU parallel: the count of failed jobs
    EXPECT_EQ(job_statuses(out.read("joblog")),
              (std::map<std::string, int>{{"1-3", 0}, {"4-6", 0}, {"7-9", 1}, {"10", 1}}));

    transcript collected = run_study({"--collect", dir}, out.path());
    const std::string counted =
        "calver_study: records: 8 ok, 2 failed, 0 missing; see " + dir + "/study_status.csv\n";
    EXPECT_TRUE(same_transcript(collected, {"", counted, one_run.status}));
    EXPECT_TRUE(same_tree(read_tree(dir), read_tree(out.file("whole"))));
}

// examples/study_parallel.sh with every setting of the study: each part and
// the collect take them as one plain run does, and leave what it leaves.
TEST(StudyParallel, TheRecipeCarriesTheStudySettingsToEveryPartAndTheCollect) {
    if (find_on_path("parallel").empty())
        GTEST_SKIP() << "GNU parallel is not on PATH (Debian: parallel)";
    scratch_dir data, out;
    write_study_inputs(data.path(), workload_study(8));  // records 9 and 10 fail
    // A 2.5-degree grid across the antimeridian, given from 0 to 360, on both
    // sides of the equator; a box across 180 given from -180 to 180.
    std::string grid;
    for (int r = 1; r <= 10; ++r)
        grid += std::to_string(r) + " " + std::to_string(175 + 2.5 * ((r - 1) % 4)) + " " +
                std::to_string(-5 + 2.5 * ((r - 1) / 4)) + "\n";
    data.write("grid.txt", grid);
    data.write("regions.txt", "# across 180\ndateline 178 -178 -90 90\n");
    const std::vector<std::string> settings = {"--coords",          "grid.txt",  "--years",
                                               "1600:1700",         "--regions", "regions.txt",
                                               "--skill-threshold", "0.1"};

    std::vector<std::string> whole = {kListFile, "-o", out.file("whole"), "--jobs", "1", "--quiet"};
    whole.insert(whole.end(), settings.begin(), settings.end());
    transcript one_run = run_study(whole, data.path());
    ASSERT_EQ(one_run.status, 1) << describe(one_run);
    const folder_tree want = read_tree(out.file("whole"));
    ASSERT_NE(want.at("study_skill_by_year.csv").find(",dateline,"), std::string::npos);
    ASSERT_NE(want.at("study_skill_by_year.csv").find(",0.1,cell_area,"), std::string::npos);

    const std::string dir = out.file("parts");
    transcript recipe = run_command(
        {"/usr/bin/env", "PARALLEL_HOME=" + out.file("parallel-home"),
         std::string("CALVER_STUDY=") + CALVER_STUDY_EXE, "CALVER_COORDS=grid.txt",
         "CALVER_YEARS=1600:1700", "CALVER_REGIONS=regions.txt", "CALVER_SKILL_THRESHOLD=0.1",
         "bash", std::string(CALVER_SOURCE_DIR) + "/examples/study_parallel.sh", kListFile, dir,
         "1", "10", "3", "2"},
        data.path(), "", true);
    EXPECT_EQ(recipe.status, one_run.status) << describe(recipe);
    EXPECT_TRUE(same_tree(read_tree(dir), want));
}

}  // namespace
}  // namespace calver::testing
