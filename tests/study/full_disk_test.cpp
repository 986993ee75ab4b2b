// A study whose folder fills up: the records that do not fit are left as
// they were (no record folder, no failure), every record folder there is
// complete, and a rerun once there is room completes the study as if the
// disk had never been full.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

constexpr long kPage = 4096;

// The pages a tmpfs gives the files of `record`'s folder.
long record_pages(const folder_tree& tree, int record) {
    long pages = 0;
    const std::string prefix = record_folder(record) + "/";
    for (const auto& [name, text] : tree)
        if (name.rfind(prefix, 0) == 0)
            pages += (static_cast<long>(text.size()) + kPage - 1) / kPage;
    return pages;
}

class StudyFullDisk : public ::testing::Test {
  protected:
    void TearDown() override {
        if (!mounted_.empty()) ::umount(mounted_.c_str());
    }

    bool mount_disk(const std::string& where, long bytes) {
        ::mkdir(where.c_str(), 0755);
        if (::mount("tmpfs", where.c_str(), "tmpfs", 0,
                    ("size=" + std::to_string(bytes)).c_str()) != 0) {
            return false;
        }
        mounted_ = where;
        return true;
    }

    bool grow_disk(long bytes) {
        return ::mount("tmpfs", mounted_.c_str(), "tmpfs", MS_REMOUNT,
                       ("size=" + std::to_string(bytes)).c_str()) == 0;
    }

    // Members, so that the disk is unmounted (TearDown) before they go.
    scratch_dir data;
    scratch_dir out;
    std::string mounted_;
};

TEST_F(StudyFullDisk, RecordsThatDoNotFitAreLeftAndARerunWithRoomCompletesThem) {
    write_study_inputs(data.path(), workload_study(6, false));
    const std::vector<std::string> args = {kListFile, "--tables", "--jobs", "1", "--quiet", "-o"};
    auto study = [&](const std::string& dir) {
        std::vector<std::string> all = args;
        all.push_back(dir);
        return run_study(all, data.path());
    };
    transcript normal = study(out.file("normal"));
    ASSERT_EQ(normal.status, 0) << describe(normal);
    const folder_tree reference = read_tree(out.file("normal"));

    // Room for the first three records and a few pages besides, not for a
    // fourth record.
    const long spare_pages = 12;
    const long pages = record_pages(reference, 1) + record_pages(reference, 2) +
                       record_pages(reference, 3) + spare_pages;
    ASSERT_LT(spare_pages, record_pages(reference, 4));
    if (::geteuid() != 0 || !mount_disk(out.file("disk"), pages * kPage)) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    const std::string dir = mounted_ + "/study";
    transcript full = study(dir);
    // A full disk is no fault of the data: no record is marked failed, the
    // cause is told once, and no record starts after it.
    EXPECT_EQ(full.status, 2) << describe(full);
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("no new record was started; the same command goes on once there is "
                            "room"),
              std::string::npos)
        << full.err;

    folder_tree got = read_tree(dir);
    EXPECT_EQ(temporary_entries(got), std::vector<std::string>{});
    EXPECT_TRUE(record_folders_as_in(got, reference));
    const std::set<int> present = record_folders(got);
    EXPECT_FALSE(present.empty());
    EXPECT_LT(present.size(), record_folders(reference).size());
    EXPECT_EQ(got.count(".failed/"), 0u);
    if (got.count("study_status.csv") != 0) {
        for (const auto& row : parse_csv(got.at("study_status.csv"))) {
            if (row.front() == "record") continue;
            EXPECT_EQ(row[1], present.count(std::stoi(row.front())) != 0 ? "ok" : "missing");
        }
    }

    ASSERT_TRUE(grow_disk(64L << 20));
    transcript rerun = study(dir);
    EXPECT_EQ(rerun.status, 0) << describe(rerun);
    EXPECT_TRUE(same_tree(read_tree(dir), reference));
}

// The study files are written last and replaced together: a disk that fills
// while they are written (study.nc is the largest) leaves the files of before
// and no temporary, and says so with status 2.
TEST_F(StudyFullDisk, StudyFilesThatDoNotFitLeaveTheOldOnes) {
    write_study_inputs(data.path(), workload_study(4, false));
    const std::string normal = out.file("normal");
    ASSERT_EQ(run_study({kListFile, "-o", normal, "--quiet"}, data.path()).status, 0);
    struct stat st {};
    if (::stat((normal + "/" + kNetcdfFile).c_str(), &st) != 0) {
        GTEST_SKIP() << "this calver_study writes no study.nc";
    }
    // Room for the folder as it is, but for only half of a second study.nc.
    long pages = 16;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(normal))
        if (entry.is_regular_file())
            pages += (static_cast<long>(entry.file_size()) + kPage - 1) / kPage;
    pages += (st.st_size / 2) / kPage;
    if (::geteuid() != 0 || !mount_disk(out.file("disk"), pages * kPage)) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    const std::string dir = mounted_ + "/study";
    std::filesystem::copy(normal, dir, std::filesystem::copy_options::recursive);
    const folder_tree before = read_tree(dir);

    // Longer skill through time makes a larger study.nc than the one there.
    transcript full = run_study({"--collect", dir, "--years", "1000:9000"}, data.path());
    EXPECT_EQ(full.status, 2) << describe(full);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_TRUE(same_tree(read_tree(dir), before));
}

}  // namespace
}  // namespace calver::testing
