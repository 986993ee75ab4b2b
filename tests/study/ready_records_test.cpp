// The pass over all run files at once: every wanted record is handed out once
// with the blocks its index gives, read as a read at the index's places reads
// them, or, when the held bytes run over their limit (files whose records
// stand in different orders), left for such a read; the indexes are those of a
// pass over each file alone.

#include "study/read/ready_records.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "study/read/indexed_record_parts.hpp"
#include "support/scratch_dir.hpp"

namespace calver::study {
namespace {

using testing::scratch_dir;

// One run-file line: record in columns 1-6, model and first year in 29-37,
// six statistics from column 127.
std::string run_line(int record, int model, int group) {
    char line[200];
    std::snprintf(line, sizeof line, "%6d%22s%3d%6d%89s%7.3f%8.3f%7.3f%7.3f%8.3f%8.3f\n", record,
                  "", model, 1500 + 10 * model, "", 0.001 * (group % 997), 0.002 * group,
                  -0.001 * model, 0.5, -0.25 * (group % 7), 0.125);
    return line;
}

// A block of `groups` groups of `models` models of one record.
std::string block(int record, int models, int groups) {
    std::string text;
    for (int g = 0; g < groups; ++g)
        for (int m = 1; m <= models; ++m)
            text += run_line(record, m, g);
    return text;
}

struct stream_case {
    const char* name;
    std::int64_t soft_limit, hard_limit;
    bool even_only;  // only the even records are wanted
};

void PrintTo(const stream_case& c, std::ostream* os) {
    *os << c.name;
}

// Three files: records 1-24 in order; in reverse, without 5, with a bad line
// after record 20 and a second block of record 3; shuffled, the last block
// running to the end of the file without a line feed.
std::vector<std::string> three_files() {
    std::string ordered = "header\n", reversed = "header\n", shuffled = "header\n";
    for (int r = 1; r <= 24; ++r)
        ordered += block(r, 3, 4);
    for (int r = 24; r >= 1; --r) {
        if (r == 5) continue;
        reversed += block(r, 3, 4);
        if (r == 20) reversed += "  bad line\n";
        if (r == 2) reversed += block(3, 3, 1);
    }
    std::vector<int> order(24);
    for (int r = 1; r <= 24; ++r)
        order[static_cast<std::size_t>(r - 1)] = r;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int r : order)
        shuffled += block(r, 3, 4);
    shuffled.pop_back();
    return {ordered, reversed, shuffled};
}

void expect_same_block(const record_part& got, const record_part& want,
                       const record_rows* want_parsed, const std::string& where) {
    EXPECT_EQ(got.present, want.present) << where;
    EXPECT_EQ(got.start_line, want.start_line) << where;
    EXPECT_EQ(got.reaches_end_of_file, want.reaches_end_of_file) << where;
    EXPECT_EQ(got.bad_line, want.bad_line) << where;
    EXPECT_EQ(got.bad_columns, want.bad_columns) << where;
    ASSERT_EQ(got.parsed != nullptr, want_parsed != nullptr) << where;
    if (want_parsed == nullptr) return;
    const record_rows& a = *got.parsed;
    const record_rows& b = *want_parsed;
    EXPECT_EQ(a.how, b.how) << where;
    EXPECT_EQ(a.fault_line, b.fault_line) << where;
    ASSERT_EQ(a.rows.size(), b.rows.size()) << where;
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        EXPECT_EQ(a.rows[i].gpt, b.rows[i].gpt) << where;
        EXPECT_EQ(a.rows[i].mod, b.rows[i].mod) << where;
        EXPECT_EQ(a.rows[i].ifyr, b.rows[i].ifyr) << where;
        for (int s = 0; s < app::kStatistics; ++s)
            EXPECT_EQ(a.value(i, s), b.value(i, s)) << where << ", row " << i;
    }
}

class BlockStream : public ::testing::TestWithParam<stream_case> {};

TEST_P(BlockStream, EveryWantedRecordOnceAsTheIndexGivesIt) {
    const stream_case& c = GetParam();
    scratch_dir dir;
    const std::vector<std::string> texts = three_files();
    std::vector<int> fds;
    ready_records_settings settings;
    for (std::size_t f = 0; f < texts.size(); ++f) {
        const std::string name = "run" + std::to_string(f) + ".txt";
        dir.write(name, texts[f]);
        fds.push_back(::open(dir.file(name).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_GE(fds.back(), 0);
        settings.descriptors.push_back(fds.back());
        settings.sizes.push_back(static_cast<std::int64_t>(texts[f].size()));
    }
    settings.wanted = [&](std::int32_t record) { return !c.even_only || record % 2 == 0; };
    settings.stopped = [] { return false; };
    settings.soft_limit = c.soft_limit;
    settings.hard_limit = c.hard_limit;

    std::mutex lock;
    std::map<std::int32_t, int> handed;  // how often each record came
    std::vector<ready_record> kept;
    ready_records stream(std::move(settings));
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([&] {
            ready_record record;
            while (stream.next(record)) {
                std::lock_guard<std::mutex> hold(lock);
                ++handed[record.record];
                kept.push_back(record);  // its blocks point into `record`: pointed again below
                stream.done(record);
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    stream.finish();

    for (scan_end end : stream.ends())
        EXPECT_EQ(end, scan_end::whole);
    // The indexes, as a pass over each file alone makes them.
    std::vector<const file_index*> indexes;
    for (std::size_t f = 0; f < fds.size(); ++f) {
        file_index alone;
        struct quiet : scan_listener {
            bool block_starts(const record_span&, const file_index&) override { return false; }
            void block_line(std::string_view) override {}
            void block_ends(const record_span&) override {}
            bool progress(std::int64_t, std::int64_t) override { return true; }
        } listener;
        int error = 0;
        ASSERT_EQ(scan_run_file(fds[f], alone, listener, error), scan_end::whole);
        const file_index& got = stream.indexes()[f];
        EXPECT_EQ(got.first_bad_line, alone.first_bad_line);
        ASSERT_EQ(got.blocks.size(), alone.blocks.size());
        for (const record_span& span : alone.blocks) {
            const record_span& g = got.blocks.at(span.record);
            EXPECT_EQ(g.start_offset, span.start_offset);
            EXPECT_EQ(g.end_offset, span.end_offset);
            EXPECT_EQ(g.reaches_end_of_file, span.reaches_end_of_file);
        }
        indexes.push_back(&got);
    }

    // Each record once, handed out or left for the index; none unwanted.
    std::set<std::int32_t> deferred(stream.deferred().begin(), stream.deferred().end());
    EXPECT_EQ(deferred.size(), stream.deferred().size());
    for (std::int32_t record = 1; record <= 24; ++record) {
        const bool wanted = !c.even_only || record % 2 == 0;
        const int times = (handed.count(record) != 0 ? handed[record] : 0) +
                          static_cast<int>(deferred.count(record));
        EXPECT_EQ(times, wanted ? 1 : 0) << "record " << record;
    }
    if (c.hard_limit < 0) {
        EXPECT_TRUE(handed.empty());
    }
    if (c.soft_limit > (1 << 20)) {
        EXPECT_TRUE(deferred.empty());
    }

    indexed_record_parts at_places(indexes, fds);
    for (ready_record& record : kept) {
        for (std::size_t f = 0; f < fds.size(); ++f)
            if (record.blocks[f].parsed != nullptr) record.blocks[f].parsed = &record.parsed[f];
        at_places.start(record.record);
        for (std::size_t f = 0; f < fds.size(); ++f) {
            const record_part want = at_places.block(f);
            expect_same_block(
                record.blocks[f], want, want.parsed,
                "record " + std::to_string(record.record) + ", file " + std::to_string(f));
        }
    }
    for (int fd : fds)
        ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BlockStream,
    ::testing::Values(stream_case{"room_for_all", std::int64_t{64} << 20, std::int64_t{64} << 20,
                                  false},
                      stream_case{"little_room", 4000, 12000, false},
                      // A block is kept while nothing is held and the limit is 0: -1 keeps none.
                      stream_case{"no_room", -1, -1, false},
                      stream_case{"even_records_little_room", 4000, 12000, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace calver::study
