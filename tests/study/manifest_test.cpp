// study.json: the record of a study's inputs. What earlier studies wrote
// still reads and compares equal to the same inputs (tests/study/data holds
// two such files, written by the earlier writer for the run files made
// here); names of any bytes go through it exactly, in a text of UTF-8 only;
// and checksums of the earlier form still tell a changed file.

#include "study/folder/manifest.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "study/folder/descriptor.hpp"
#include "study/folder/input_check.hpp"
#include "study/read/span_checksums.hpp"
#include "support/scratch_dir.hpp"

namespace calver::study {
namespace {

using testing::read_file;
using testing::scratch_dir;

// A run file the earlier records describe: numbered lines cut to `size`
// bytes, the lines starting with `tag`, under a fixed modification time.
struct earlier_file {
    std::string name;
    char tag;
    std::size_t size;
    std::int64_t modified_ns;
};

std::string earlier_bytes(const earlier_file& file) {
    std::string text;
    for (int line = 1; text.size() < file.size; ++line)
        text += file.tag + std::to_string(line) + " 0.125 -0.250 0.500\n";
    text.resize(file.size);
    return text;
}

void put_file(const scratch_dir& dir, const earlier_file& file, const std::string& bytes) {
    dir.write(file.name, bytes);
    const struct timespec time = {file.modified_ns / 1000000000, file.modified_ns % 1000000000};
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(file.name).c_str(), times, 0), 0);
}

const earlier_file kA = {"a.txt", 'a', 200000, 1700000000123456789};
const earlier_file kB = {"b.txt", 'b', 3000, 1700000100000000001};
const earlier_file kRaw = {"r\xff\xc3\x28.txt", 'r', 70000, 1600000000000000000};
const earlier_file kUtf8 = {"\xc3\xa9t\xc3\xa9.txt", 'e', 10, 1600000000999999999};

study_manifest read_earlier(const std::string& name) {
    const auto manifest = parse_manifest(read_file(CALVER_STUDY_TEST_DATA "/" + name));
    if (!manifest) throw std::runtime_error(name + " does not read");
    return *manifest;
}

TEST(EarlierManifest, ReadsAsTheEarlierWriterMeantIt) {
    const study_manifest plain = read_earlier("earlier_study.json");
    EXPECT_EQ(plain.list_file, "runs.txt");
    EXPECT_EQ(plain.run_folder, "/data/study");
    ASSERT_EQ(plain.run_files.size(), 3u);
    const run_file_identity& a = plain.run_files[0];
    EXPECT_EQ(a.name, "a.txt");
    EXPECT_EQ(a.size, 200000);
    EXPECT_EQ(a.modified_ns, 1700000000123456789);
    EXPECT_EQ(a.head_checksum, "fnv1a64:a0d60158d4d8ae73");
    EXPECT_EQ(a.tail_checksum, "fnv1a64:29384b34686ef016");
    EXPECT_EQ(a.content_hash, "xxh3_64:abe40ce582392635");
    EXPECT_EQ(plain.run_files[1].name, "b.txt");
    EXPECT_EQ(plain.run_files[2].name, "a.txt");
    EXPECT_TRUE(plain.tables);
    EXPECT_FALSE(plain.plots);
    std::vector<std::int32_t> records;
    for (int r = 1; r <= 20; ++r)
        records.push_back(3 * r);
    EXPECT_EQ(plain.records, records);

    // Names in raw bytes, some of them UTF-8, some not.
    const study_manifest raw = read_earlier("earlier_study_raw_names.json");
    EXPECT_EQ(raw.list_file, "l\xe4ufe.txt");
    EXPECT_EQ(raw.run_folder, "/data/\xff");
    ASSERT_EQ(raw.run_files.size(), 2u);
    EXPECT_EQ(raw.run_files[0].name, kRaw.name);
    EXPECT_EQ(raw.run_files[0].content_hash, "xxh3_64:6009ddcea8c9e954");
    EXPECT_EQ(raw.run_files[1].name, kUtf8.name);
    EXPECT_EQ(raw.run_files[1].content_hash, "");  // made before hashes were kept
    EXPECT_FALSE(raw.tables);
    EXPECT_TRUE(raw.plots);
    EXPECT_EQ(raw.records, std::vector<std::int32_t>{7});
}

// The run files of a record, opened from `dir` a list line each.
struct opened_files {
    std::vector<descriptor> open;
    std::vector<int> fds;
};

opened_files open_files(const scratch_dir& dir, const study_manifest& record) {
    opened_files files;
    for (const run_file_identity& file : record.run_files) {
        files.open.emplace_back(::open(dir.file(file.name).c_str(), O_RDONLY | O_CLOEXEC));
        if (!files.open.back().is_open()) throw std::runtime_error("cannot open " + file.name);
        files.fds.push_back(files.open.back().get());
    }
    return files;
}

// The record's inputs as a run identifies them now.
study_manifest identified(const study_manifest& record, const std::vector<int>& fds) {
    study_manifest now = record;
    for (std::size_t k = 0; k < record.run_files.size(); ++k)
        if (identify_run_file(fds[k], record.run_files[k].name, now.run_files[k]) != 0)
            throw std::runtime_error("cannot identify " + record.run_files[k].name);
    return now;
}

struct earlier_case {
    const char* name;
    const char* record;
    std::vector<earlier_file> files;
};

void PrintTo(const earlier_case& c, std::ostream* os) {
    *os << c.name;
}

class EarlierStudy : public ::testing::TestWithParam<earlier_case> {};

TEST_P(EarlierStudy, SameInputsCompareEqualAndAreRecordedInTheFormOfNow) {
    const study_manifest made_from = read_earlier(GetParam().record);
    scratch_dir dir;
    for (const earlier_file& file : GetParam().files)
        put_file(dir, file, earlier_bytes(file));
    const opened_files files = open_files(dir, made_from);
    study_manifest now = identified(made_from, files.fds);

    const input_check check = check_inputs(made_from, now, files.fds, false);
    EXPECT_EQ(check.difference, "");
    EXPECT_TRUE(check.record_again);
    for (std::size_t k = 0; k < made_from.run_files.size(); ++k) {
        const run_file_identity& is = now.run_files[k];
        EXPECT_EQ(kind_of_checksum(is.head_checksum), checksum_kind::xxh3) << is.head_checksum;
        EXPECT_EQ(kind_of_checksum(is.tail_checksum), checksum_kind::xxh3) << is.tail_checksum;
        EXPECT_EQ(is.content_hash, made_from.run_files[k].content_hash);
    }
    // The hashes the earlier record kept are those of the same bytes.
    study_manifest verified = identified(made_from, files.fds);
    EXPECT_EQ(check_inputs(made_from, verified, files.fds, true).difference, "");

    // Written again, the record reads back as the inputs now, which it then
    // matches with nothing left to write.
    const auto again = parse_manifest(manifest_text(now));
    ASSERT_TRUE(again.has_value());
    study_manifest next = identified(*again, files.fds);
    const input_check then = check_inputs(*again, next, files.fds, false);
    EXPECT_EQ(then.difference, "");
    EXPECT_FALSE(then.record_again);
    EXPECT_EQ(again->records, made_from.records);
}

INSTANTIATE_TEST_SUITE_P(
    Records, EarlierStudy,
    ::testing::Values(earlier_case{"plain_names", "earlier_study.json", {kA, kB}},
                      earlier_case{"raw_names", "earlier_study_raw_names.json", {kRaw, kUtf8}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A file changed under its size and time, against checksums of the earlier
// form: within its first or last 64 KiB the checksums tell it as before;
// between them only a whole hash does (--verify-inputs).
struct change_case {
    const char* name;
    earlier_file file;
    std::size_t offset;  // of the byte changed
    bool verify;
    std::string difference;
};

void PrintTo(const change_case& c, std::ostream* os) {
    *os << c.name;
}

class EarlierStudyChanged : public ::testing::TestWithParam<change_case> {};

TEST_P(EarlierStudyChanged, IsToldAsBefore) {
    const change_case& c = GetParam();
    const study_manifest made_from = read_earlier("earlier_study.json");
    scratch_dir dir;
    for (const earlier_file& file : {kA, kB}) {
        std::string bytes = earlier_bytes(file);
        if (file.name == c.file.name) bytes[c.offset] = bytes[c.offset] == '0' ? '1' : '0';
        put_file(dir, file, bytes);
    }
    const opened_files files = open_files(dir, made_from);
    study_manifest now = identified(made_from, files.fds);
    const input_check check = check_inputs(made_from, now, files.fds, c.verify);
    EXPECT_EQ(check.difference, c.difference);
}

const std::string kContents = " changed: its contents differ (same size)";

INSTANTIATE_TEST_SUITE_P(
    Changes, EarlierStudyChanged,
    ::testing::Values(change_case{"first_span", kA, 100, false, "a.txt" + kContents},
                      change_case{"last_span", kA, 199990, false, "a.txt" + kContents},
                      change_case{"small_file", kB, 1500, false, "b.txt" + kContents},
                      change_case{"between_the_spans", kA, 100000, false, ""},
                      change_case{"between_the_spans_verified", kA, 100000, true,
                                  "a.txt changed: its contents differ (same size and time)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---------------------------------------------------------------------------
// Names of any bytes.

// The whole record of a list file, a run folder and a run file whose names
// are not UTF-8: each name for people with U+FFFD for every byte that does
// not belong, and exactly in hexadecimal beside it.
TEST(ManifestNames, NotUtf8IsWrittenReadablyAndExactly) {
    study_manifest manifest;
    manifest.list_file = "l\xe4ufe.txt";
    manifest.run_folder = "/data/\xff";
    manifest.run_files.push_back({"r\xff\xc3\x28.txt", 12, 1600000000000000000,
                                  "xxh3_64:0123456789abcdef", "xxh3_64:0123456789abcdef",
                                  "xxh3_64:fedcba9876543210"});
    manifest.records = {7};
    const std::string text = manifest_text(manifest);
    EXPECT_EQ(text,
              "{\n"
              "  \"format\": \"calver_study inputs 1\",\n"
              "  \"list_file\": \"l\xef\xbf\xbdufe.txt\",\n"
              "  \"list_file_hex\": \"6ce47566652e747874\",\n"
              "  \"run_folder\": \"/data/\xef\xbf\xbd\",\n"
              "  \"run_folder_hex\": \"2f646174612fff\",\n"
              "  \"run_files\": [\n"
              "    {\"name\": \"r\xef\xbf\xbd\xef\xbf\xbd(.txt\", \"name_hex\": "
              "\"72ffc3282e747874\", \"size\": 12, \"modified\": "
              "\"2020-09-13T12:26:40.000000000Z\", \"modified_ns\": 1600000000000000000, "
              "\"head_checksum\": \"xxh3_64:0123456789abcdef\", \"tail_checksum\": "
              "\"xxh3_64:0123456789abcdef\", \"content_hash\": \"xxh3_64:fedcba9876543210\"}\n"
              "  ],\n"
              "  \"options\": {\"tables\": false, \"plots\": false},\n"
              "  \"record_count\": 1,\n"
              "  \"records\": [\n"
              "    7\n"
              "  ]\n"
              "}\n");
    const auto back = parse_manifest(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->list_file, manifest.list_file);
    EXPECT_EQ(back->run_folder, manifest.run_folder);
    ASSERT_EQ(back->run_files.size(), 1u);
    EXPECT_EQ(back->run_files[0].name, manifest.run_files[0].name);
}

// Every name reads back as its bytes; only one that is not UTF-8 gets the
// hexadecimal form.
TEST(ManifestNames, EveryNameReadsBackAsItsBytes) {
    struct row {
        std::string name;
        bool hex;
    };
    const std::vector<row> rows = {
        {"plain.txt", false},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\xb2.txt", false},  // été € and a tree
        {"quote\" back\\slash\ttab\x01.txt", false},
        {"r\xff\xc3\x28.txt", true},
        {"\xed\xa0\x80 surrogate", true},
        {"\xc0\xaf overlong", true},
        {"\xf4\x90\x80\x80 past U+10FFFF", true},
        {"cut short \xe2\x82", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        study_manifest manifest;
        manifest.list_file = r.name;
        manifest.run_folder = "/" + r.name;
        manifest.run_files.push_back({r.name, 1, 0, "xxh3_64:0", "xxh3_64:0", ""});
        const std::string text = manifest_text(manifest);
        EXPECT_EQ(text.find("\"name_hex\"") != std::string::npos, r.hex) << text;
        EXPECT_EQ(text.find("\"list_file_hex\"") != std::string::npos, r.hex) << text;
        const auto back = parse_manifest(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(back->list_file, r.name);
        EXPECT_EQ(back->run_folder, "/" + r.name);
        ASSERT_EQ(back->run_files.size(), 1u);
        EXPECT_EQ(back->run_files[0].name, r.name);
    }
}

TEST(ManifestNames, ABadHexadecimalFormIsNoRecord) {
    const std::string good = manifest_text({"runs.txt", "", {}, false, false, {}});
    for (const char* hex : {"\"6\"", "\"zz\"", "12"}) {
        std::string text = good;
        text.insert(text.find("  \"run_files\""),
                    "  \"list_file_hex\": " + std::string(hex) + ",\n");
        EXPECT_FALSE(parse_manifest(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace calver::study
