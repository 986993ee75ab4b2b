// A study whose folder fills up: the records that do not fit fail with the
// system's message and leave no record folder, every record folder there is
// complete, and a rerun once there is room completes the study as if the
// disk had never been full.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST_F(StudyFullDisk, RecordsThatDoNotFitFailAndARerunWithRoomCompletesThem) {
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

    // Room for the first three records, a few pages for the CSV files and
    // what the study keeps of its failures, and the netCDF file's pages, not
    // for a fourth record.
    long study_file_pages = 12;
    for (const char* name : {kNetcdfFile, "study_skill_by_year.csv"}) {
        const std::string path = out.file("normal") + "/" + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) study_file_pages += (st.st_size + kPage - 1) / kPage;
    }
    const long pages = record_pages(reference, 1) + record_pages(reference, 2) +
                       record_pages(reference, 3) + study_file_pages;
    ASSERT_LT(study_file_pages, record_pages(reference, 4));
    if (::geteuid() != 0 || !mount_disk(out.file("disk"), pages * kPage)) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    const std::string dir = mounted_ + "/study";
    transcript full = study(dir);
    EXPECT_EQ(full.status, 1) << describe(full);

    folder_tree got = read_tree(dir);
    EXPECT_EQ(temporary_entries(got), std::vector<std::string>{});
    EXPECT_TRUE(record_folders_as_in(got, reference));
    const std::set<int> present = record_folders(got);
    EXPECT_FALSE(present.empty());
    EXPECT_LT(present.size(), record_folders(reference).size());

    // The CSV files: the rows of the records there, and for every other one
    // the system's message as the interactive program shows it for a full
    // disk (no hint; the write or close that failed), after the model count.
    const csv_rows wanted = parse_csv(reference.at("study_status.csv"));
    csv_rows expected_summary = {kSummaryHeader};
    for (const auto& row : parse_csv(reference.at("study_summary.csv")))
        if (row.front() != "record" && present.count(std::stoi(row.front())) != 0)
            expected_summary.push_back(row);
    EXPECT_EQ(
        got.at("study_summary.csv"),
        csv_text(kSummaryHeader, csv_rows(expected_summary.begin() + 1, expected_summary.end())));
    const csv_rows status = parse_csv(got.at("study_status.csv"));
    ASSERT_EQ(status.size(), wanted.size());
    // The write that meets the full disk may be a block write or the close that
    // writes the last block, on the extraction table's unit or the work unit.
    std::set<std::string> disk_full;
    for (std::string operation : {"WRITE", "CLOSE"})
        for (std::string unit : {"8", "9"})
            disk_full.insert("? System Error: | ? No space left on device | ? " + operation +
                             "(UNIT=" + unit + ",...");
    for (std::size_t i = 1; i < status.size(); ++i) {
        const int record = std::stoi(wanted[i].front());
        SCOPED_TRACE("record " + std::to_string(record));
        if (present.count(record) != 0) {
            EXPECT_EQ(status[i], wanted[i]);
            continue;
        }
        ASSERT_EQ(status[i].size(), 4u);
        EXPECT_EQ(status[i][0], wanted[i][0]);
        EXPECT_EQ(status[i][1], "failed");
        EXPECT_EQ(status[i][2], wanted[i][2]);  // the count was reached
        EXPECT_EQ(disk_full.count(status[i][3]), 1u) << status[i][3];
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
