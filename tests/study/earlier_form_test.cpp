// A study folder made before the checksums of the run files' first and last
// 64 KiB were XXH3 kept FNV-1a ones, in study.json and in the index. Its
// unchanged run files are still its inputs: the study goes on without redoing
// anything and takes the XXH3 checksums. A file changed within those 64 KiB,
// under its size and time, is refused as it was.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "study_support.hpp"
#include "support/expected_text.hpp"
#include "support/scratch_dir.hpp"

namespace calver::testing {
namespace {

constexpr std::size_t kSpan = 64 * 1024;

// FNV-1a over 64 bits, the earlier checksum of a span.
std::string earlier_checksum(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[32];
    std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
    return text;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// The checksum study.json keeps under `key` on the line of run file `name`.
std::string kept_checksum(const std::string& manifest, const std::string& name,
                          const std::string& key) {
    const std::size_t line = manifest.find("{\"name\": \"" + name + "\"");
    const std::string field = "\"" + key + "\": \"";
    const std::size_t at = manifest.find(field, line);
    if (line == std::string::npos || at == std::string::npos)
        throw std::runtime_error("no " + key + " of " + name);
    return manifest.substr(at + field.size(),
                           manifest.find('"', at + field.size()) - at - field.size());
}

// Turns the checksums of a study folder's run files into the earlier form.
void to_earlier_form(const std::string& dir, const scratch_dir& data) {
    std::string manifest = read_file(dir + "/study.json");
    std::string index = read_file(dir + "/" + kIndexFile);
    for (const std::string name : {"a.txt", "b.txt"}) {
        const std::string bytes = data.read(name);
        const std::size_t span = std::min(kSpan, bytes.size());
        const std::string head = kept_checksum(manifest, name, "head_checksum");
        const std::string tail = kept_checksum(manifest, name, "tail_checksum");
        const std::string earlier_head = earlier_checksum(bytes.substr(0, span));
        const std::string earlier_tail = earlier_checksum(bytes.substr(bytes.size() - span));
        replace_all(manifest, "\"head_checksum\": \"" + head + "\"",
                    "\"head_checksum\": \"" + earlier_head + "\"");
        replace_all(manifest, "\"tail_checksum\": \"" + tail + "\"",
                    "\"tail_checksum\": \"" + earlier_tail + "\"");
        replace_all(index, " " + head + " " + tail + " ",
                    " " + earlier_head + " " + earlier_tail + " ");
    }
    write_file(dir + "/study.json", manifest);
    write_file(dir + "/" + kIndexFile, index);
}

class EarlierForm : public ::testing::Test {
  protected:
    void SetUp() override {
        write_study_inputs(data.path(), workload_study(3));
        ASSERT_EQ(run_study({kListFile, "-o", dir, "--quiet"}, data.path()).status, 1);
        made = read_tree(dir);
        ASSERT_EQ(made.at("study.json").find("fnv1a64:"), std::string::npos);
        to_earlier_form(dir, data);
        earlier = read_tree(dir);
        ASSERT_NE(earlier.at("study.json").find("\"head_checksum\": \"fnv1a64:"),
                  std::string::npos);
        ASSERT_NE(earlier.at(kIndexFile).find(" fnv1a64:"), std::string::npos);
    }

    scratch_dir data, out;
    const std::string dir = out.file("study");
    folder_tree made, earlier;
};

TEST_F(EarlierForm, UnchangedFilesGoOnAndTakeTheChecksumsOfNow) {
    // A record's summary changed by hand, its size kept, shows whether the
    // run redid the record.
    const std::string summary = dir + "/" + record_folder(1) + "/" + kSummaryFile;
    write_file(summary, std::string(read_file(summary).size() - 1, '#') + "\n");
    folder_tree want = made;
    want.at(record_folder(1) + "/" + kSummaryFile) = read_file(summary);

    transcript again = run_study({kListFile, "-o", dir, "--quiet"}, data.path());
    EXPECT_EQ(again.status, 1) << describe(again);
    // study.json and the index as a study made now has them.
    folder_tree after = read_tree(dir);
    erase_study_files(after);
    erase_study_files(want);
    EXPECT_TRUE(same_tree(after, want));
}

TEST_F(EarlierForm, CollectTakesTheChecksumsOfNow) {
    transcript collected = run_study({"--collect", dir}, out.path());
    EXPECT_EQ(collected.status, 1) << describe(collected);
    EXPECT_TRUE(same_tree(read_tree(dir), made));
}

TEST_F(EarlierForm, AFileChangedWithinItsFirstOrLast64KiBIsRefused) {
    struct row {
        const char* name;
        std::string file;
        bool near_the_end;
    };
    for (const row& r : {row{"first", "b.txt", false}, row{"last", "a.txt", true}}) {
        SCOPED_TRACE(r.name);
        // A digit changes; the file keeps its size and time.
        struct stat st {};
        ASSERT_EQ(::stat(data.file(r.file).c_str(), &st), 0);
        const std::string before = data.read(r.file);
        std::string text = before;
        const std::size_t at = r.near_the_end ? text.rfind("0.") : text.find("0.");
        ASSERT_NE(at, std::string::npos);
        text[at] = '1';
        data.write(r.file, text);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, data.file(r.file).c_str(), times, 0), 0);

        transcript refused = run_study({kListFile, "-o", dir, "--quiet"}, data.path());
        EXPECT_TRUE(same_transcript(
            refused, {"",
                      "calver_study: " + dir + " was made from other inputs: " + r.file +
                          " changed: its contents differ (same size); --force redoes the "
                          "whole study from the new inputs\n",
                      2}));
        EXPECT_TRUE(same_tree(read_tree(dir), earlier));
        data.write(r.file, before);
        ASSERT_EQ(::utimensat(AT_FDCWD, data.file(r.file).c_str(), times, 0), 0);
    }
}

}  // namespace
}  // namespace calver::testing
