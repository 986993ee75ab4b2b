#include "study/read/ready_records.hpp"

#include <cassert>
#include <chrono>
#include <utility>

namespace calver::study {

// The listener of one file's pass: reads the wanted blocks as they go by and
// gives each to the stream when it is whole.
class ready_records::reader : public scan_listener {
  public:
    reader(ready_records& stream, std::size_t file) : stream_(stream), file_(file) {}

    bool block_starts(const record_span& span, const file_index& index) override {
        tracking_ = !stream_.halted() && stream_.wanted(span.record);
        if (!tracking_) return false;
        block_ = {};
        block_.present = true;
        block_.start_line = span.start_line;
        if (index.first_bad_line != 0) {  // it stands before this block
            block_.bad_line = index.first_bad_line;
            block_.bad_columns = index.first_bad_columns;
        }
        // A bad line before the block fails the record before the block is read.
        keeping_ = block_.bad_line == 0 && stream_.room_for(file_, span.record);
        if (keeping_) {
            parsed_ = stream_.spare_block();
            parser_.start(span.record, span.start_line, parsed_);
        }
        return keeping_;
    }

    void block_line(std::string_view raw) override { parser_.line(raw); }

    void block_ends(const record_span& span) override {
        stream_.positions_[file_].store(span.end_offset);  // where this file stands
        if (!tracking_) return;
        tracking_ = false;
        block_.reaches_end_of_file = span.reaches_end_of_file;
        if (keeping_ && parser_.reading()) parser_.end_of_file();
        stream_.accept_part(file_, span.record, block_, keeping_ || block_.bad_line != 0, parsed_);
    }

    bool progress(std::int64_t bytes, std::int64_t position) override {
        if (stream_.settings_.bytes_read != nullptr) *stream_.settings_.bytes_read += bytes;
        stream_.positions_[file_].store(position);
        return !stream_.settings_.stopped() && !stream_.broken() && !stream_.halted();
    }

  private:
    ready_records& stream_;
    std::size_t file_;
    bool tracking_ = false;
    bool keeping_ = false;
    record_part block_;
    record_rows_reader parser_;
    record_rows parsed_;
};

ready_records::ready_records(ready_records_settings settings)
    : settings_(std::move(settings)),
      files_(settings_.descriptors.size()),
      indexes_(files_),
      ends_(files_, scan_end::whole),
      read_errors_(files_, 0),
      positions_(files_),
      owed_(files_, 0),
      ended_(files_, false),
      running_(files_, true),
      readers_left_(files_) {
    for (std::size_t f = 0; f < files_; ++f)
        threads_.emplace_back([this, f] { read_file(f); });
}

ready_records::~ready_records() {
    halt();  // a pass left early (an exception) stops at once
    finish();
}

bool ready_records::halted() {
    std::lock_guard<std::mutex> hold(lock_);
    return halted_;
}

bool ready_records::broken() {
    std::lock_guard<std::mutex> hold(lock_);
    return broken_;
}

bool ready_records::wanted(std::int32_t record) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (auto it = decided_.find(record); it != decided_.end()) return it->second;
    }
    // Asked once per record, not once per file: the answer (whether the
    // record is complete in the folder, say) may change while the pass goes
    // on, and every file must give its block of a record that is read.
    const bool want = settings_.wanted(record);
    std::lock_guard<std::mutex> hold(lock_);
    return decided_.try_emplace(record, want).first->second;
}

void ready_records::read_file(std::size_t file) {
    reader listener(*this, file);
    ends_[file] =
        scan_run_file(settings_.descriptors[file], indexes_[file], listener, read_errors_[file]);
    const file_index& index = indexes_[file];
    std::lock_guard<std::mutex> hold(lock_);
    running_[file] = false;
    --readers_left_;
    // A file that did not end whole, or that has no header or no record at
    // all, is a fault of the study: no record is summarised against it.
    if (ends_[file] != scan_end::whole || !index.has_header || index.blocks.empty()) {
        broken_ = true;
    } else {
        ended_[file] = true;
        for (auto it = pending_.begin(); it != pending_.end();) {
            pending_record& entry = it->second;
            const std::int32_t record = it->first;
            ++it;  // queue_if_whole() may take the entry out
            if (!entry.given[file]) {
                mark_absent(file, entry);
                queue_if_whole(record, entry);
            }
        }
        owed_[file] = 0;
    }
    assert(owed_is_exact());
    room_.notify_all();
    ready_to_hand_.notify_all();
}

bool ready_records::must_wait(std::size_t file) const {
    if (held_ <= settings_.soft_limit || broken_ || halted_ || settings_.stopped()) return false;
    // The workers are behind: they will let bytes go.
    if (!ready_.empty()) return true;
    // Another file still being read owes blocks of the records held, and this
    // one owes none or has read further into its file: that one lets the held
    // records go. The file furthest behind among those that owe never waits.
    const auto standing = [&](std::size_t f) {
        return settings_.sizes[f] > 0 ? static_cast<double>(positions_[f].load()) /
                                            static_cast<double>(settings_.sizes[f])
                                      : 1.0;
    };
    for (std::size_t other = 0; other < files_; ++other) {
        if (other == file || !running_[other] || owed_[other] == 0) continue;
        if (owed_[file] == 0 || standing(other) < standing(file)) return true;
    }
    return false;
}

bool ready_records::owed_is_exact() const {
    for (std::size_t f = 0; f < files_; ++f) {
        std::int64_t owed = 0;
        for (const auto& [record, entry] : pending_)
            owed += entry.given[f] ? 0 : 1;
        if (owed_[f] != owed || (ended_[f] && owed != 0)) return false;
    }
    return true;
}

bool ready_records::room_for(std::size_t file, std::int32_t record) {
    std::unique_lock<std::mutex> hold(lock_);
    // Waits in short steps: a stop signal is not announced.
    while (must_wait(file))
        room_.wait_for(hold, std::chrono::milliseconds(20));
    return held_ <= settings_.hard_limit && dropped_.count(record) == 0;
}

ready_records::pending_record& ready_records::entry_for(std::int32_t record) {
    auto [it, fresh] = pending_.try_emplace(record);
    pending_record& entry = it->second;
    if (fresh) {
        entry.blocks.resize(files_);
        entry.parsed.resize(files_);
        entry.given.assign(files_, false);
        for (std::size_t f = 0; f < files_; ++f) {
            if (ended_[f]) {
                mark_absent(f, entry);
            } else {
                ++owed_[f];
            }
        }
    }
    return entry;
}

void ready_records::mark_absent(std::size_t file, pending_record& entry) {
    record_part& block = entry.blocks[file];
    block = {};
    const file_index& index = indexes_[file];
    if (index.first_bad_line != 0) {
        block.bad_line = index.first_bad_line;
        block.bad_columns = index.first_bad_columns;
    }
    entry.given[file] = true;
    ++entry.given_count;
}

namespace {

// The memory a block holds: the room of its vectors, which a block read into
// the room of a larger one leaves partly empty.
std::int64_t held_size(const record_rows& parsed) {
    return static_cast<std::int64_t>(parsed.rows.capacity() * sizeof(record_row) +
                                     parsed.odd.capacity() * sizeof(float) +
                                     parsed.fault_text.capacity());
}

}  // namespace

void ready_records::accept_part(std::size_t file, std::int32_t record, const record_part& block,
                                bool kept, record_rows& parsed) {
    std::lock_guard<std::mutex> hold(lock_);
    if (dropped_.count(record) != 0) return;  // read from the index after the pass
    if (!kept) {
        // No room for it: the record is read at its places after the pass,
        // and what other files gave of it goes now.
        if (auto it = pending_.find(record); it != pending_.end()) {
            held_ -= it->second.size;
            for (std::size_t f = 0; f < files_; ++f)
                if (!it->second.given[f]) --owed_[f];
            pending_.erase(it);
        }
        dropped_.insert(record);
        assert(owed_is_exact());
        room_.notify_all();
        return;
    }
    pending_record& entry = entry_for(record);
    entry.blocks[file] = block;
    const std::int64_t size = held_size(parsed);
    entry.size += size;
    held_ += size;
    entry.parsed[file] = std::move(parsed);
    entry.given[file] = true;
    ++entry.given_count;
    --owed_[file];
    assert(owed_is_exact());
    queue_if_whole(record, entry);
    // A file that was behind has moved on: those waiting for it look again.
    room_.notify_all();
}

void ready_records::queue_if_whole(std::int32_t record, pending_record& entry) {
    if (broken_ || static_cast<std::size_t>(entry.given_count) < files_) return;
    auto node = pending_.extract(record);
    if (!halted_) {
        ready_.emplace_back(record, std::move(node.mapped()));
        ready_to_hand_.notify_one();
    } else {
        held_ -= node.mapped().size;
        room_.notify_all();
    }
}

bool ready_records::next(ready_record& record) {
    std::unique_lock<std::mutex> hold(lock_);
    ready_to_hand_.wait(
        hold, [&] { return !ready_.empty() || readers_left_ == 0 || halted_ || broken_; });
    // A pass that broke (a file that cannot be read, a stop) starts no record.
    if (halted_ || broken_ || ready_.empty()) return false;
    auto& [number, entry] = ready_.front();
    record.record = number;
    record.size = entry.size;
    record.parsed = std::move(entry.parsed);
    record.blocks = std::move(entry.blocks);
    ready_.pop_front();
    ++busy_;
    // The blocks point where their lines now stay.
    for (std::size_t f = 0; f < files_; ++f)
        if (record.blocks[f].present && record.blocks[f].bad_line == 0)
            record.blocks[f].parsed = &record.parsed[f];
    return true;
}

void ready_records::done(ready_record& record) {
    std::lock_guard<std::mutex> hold(lock_);
    held_ -= record.size;
    --busy_;
    // The blocks' room goes round again: fresh room would cost its pages anew.
    for (record_rows& parsed : record.parsed) {
        const std::size_t room = parsed.rows.capacity() * sizeof(record_row);
        if (room > 0 && spare_bytes_ + room <= kSpareBytes) {
            spare_bytes_ += room;
            spare_.push_back(std::move(parsed));
        }
    }
    room_.notify_all();
}

record_rows ready_records::spare_block() {
    std::lock_guard<std::mutex> hold(lock_);
    if (spare_.empty()) return {};
    record_rows parsed = std::move(spare_.back());
    spare_.pop_back();
    spare_bytes_ -= parsed.rows.capacity() * sizeof(record_row);
    return parsed;
}

void ready_records::halt() {
    std::lock_guard<std::mutex> hold(lock_);
    halted_ = true;
    for (auto& [record, entry] : ready_)
        held_ -= entry.size;
    ready_.clear();
    room_.notify_all();
    ready_to_hand_.notify_all();
}

void ready_records::finish() {
    if (finished_) return;
    for (auto& thread : threads_)
        thread.join();
    finished_ = true;
}

}  // namespace calver::study
