#include "study/run/pass.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/hints.hpp"
#include "study/folder/manifest.hpp"
#include "study/read/indexed_record_parts.hpp"
#include "study/read/ready_records.hpp"
#include "study/run/messages.hpp"
#include "study/run/stop.hpp"
#include "study/run/summarise_record.hpp"

namespace calver::study {
namespace {

// Keeps the progress line fresh from its construction to its end, which
// wakes it at once: a short study does not wait out the last interval.
class progress_updates {
  public:
    progress_updates(progress_line& line, bool indexing)
        : thread_([this, &line, indexing] {
              std::unique_lock<std::mutex> hold(lock_);
              while (running_) {
                  line.update(indexing);
                  ended_.wait_for(hold, std::chrono::milliseconds(250),
                                  [this] { return !running_; });
              }
              line.update(indexing);
          }) {}
    ~progress_updates() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            running_ = false;
        }
        ended_.notify_all();
        thread_.join();
    }
    progress_updates(const progress_updates&) = delete;
    progress_updates& operator=(const progress_updates&) = delete;

  private:
    // Before the thread that reads them.
    std::mutex lock_;
    std::condition_variable ended_;
    bool running_ = true;
    std::thread thread_;
};

// Runs `work(t, i)` for i = 0 .. count-1 on `jobs` threads, t naming the thread.
template <class Work>
void in_parallel(unsigned jobs, std::size_t count, Work work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs && t < count; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = next++; i < count; i = next++)
                work(t, i);
        });
    }
    for (auto& thread : threads)
        thread.join();
}

// The records the workers summarised, ok or failed.
class handed_out_records {
  public:
    void add(std::int32_t record) {
        std::lock_guard<std::mutex> hold(lock_);
        records_.insert(record);
    }
    std::set<std::int32_t> take() { return std::move(records_); }

  private:
    std::mutex lock_;
    std::set<std::int32_t> records_;
};

// Summarises one record and counts it.
void summarise(pass_context& context, record_worker& worker, record_parts& source,
               std::int32_t record, handed_out_records& handed_out) {
    study_writer& writer = context.writer;
    const record_checks checks{[&context] { return !context.watch.any_file_changed(); },
                               [&writer] { writer.clear_for_new_inputs(); }};
    record_result result =
        summarise_record(worker, source, *writer.dir(), context.options, record, checks);
    switch (result.end) {
        case record_end::ok:
            break;
        case record_end::left:
        case record_end::inputs_changed:
            return;
        case record_end::environment:
            writer.note(*result.trouble);
            return;
        case record_end::failed:
            writer.keep_failure(record, result.failure);
            break;
    }
    handed_out.add(record);
    ++context.counts.records_done;
}

// Whether the record is to be summarised: selected, and not complete in a
// folder of these inputs (unless forced).
bool wanted(const pass_context& context, std::int32_t record) {
    const study_options& options = context.options;
    const study_dir* known =
        context.writer.state() == folder_state::same_inputs ? context.writer.dir() : nullptr;
    return options.records.covers(record) &&
           (options.force || known == nullptr ||
            !known->complete(record, options.tables, context.inputs.table_name, options.plots));
}

// The selected records not summarised yet (the pass could not keep their
// blocks whole, or the folder's index served), read at the places the index
// gives.
void summarise_from_index(pass_context& context, const std::set<std::int32_t>& held,
                          handed_out_records& handed_out, const std::set<std::int32_t>& done) {
    const study_options& options = context.options;
    const std::vector<std::int32_t> selected = options.records.records(held);
    std::vector<std::int32_t> pending;
    for (std::int32_t record : selected)
        if (done.count(record) == 0 && wanted(context, record)) pending.push_back(record);
    context.counts.records_total = static_cast<std::int64_t>(selected.size());
    context.counts.records_done = static_cast<std::int64_t>(selected.size() - pending.size());
    if (pending.empty() || context.watch.halted() || !context.writer.open()) return;

    std::vector<const file_index*> indexes;
    std::vector<int> descriptors;
    for (std::size_t i = 0; i < context.inputs.distinct.size(); ++i) {
        indexes.push_back(&context.inputs.indexes[i]);
        descriptors.push_back(context.inputs.open[i].get());
    }
    progress_line line(context.counts, options.progress);
    {
        progress_updates updates(line, false);
        std::vector<std::unique_ptr<record_worker>> workers(options.jobs);
        std::vector<std::unique_ptr<indexed_record_parts>> sources(options.jobs);
        in_parallel(options.jobs, pending.size(), [&](unsigned t, std::size_t i) {
            if (context.watch.halted()) return;
            if (!workers[t]) {
                workers[t] = std::make_unique<record_worker>(context.record_inputs);
                sources[t] = std::make_unique<indexed_record_parts>(indexes, descriptors);
            }
            sources[t]->start(pending[i]);
            summarise(context, *workers[t], *sources[t], pending[i], handed_out);
        });
    }
    line.finish();
}

// The pass itself: every file read once, each wanted record summarised by a
// worker as soon as every file has given its block. Leaves the indexes in
// the inputs and returns each file's end.
std::vector<scan_end> read_run_files(pass_context& context, handed_out_records& handed_out,
                                     std::vector<int>& read_errors) {
    const study_options& options = context.options;
    ready_records_settings settings;
    for (std::size_t i = 0; i < context.inputs.distinct.size(); ++i) {
        settings.descriptors.push_back(context.inputs.open[i].get());
        settings.sizes.push_back(context.inputs.identities[i].size);
    }
    settings.wanted = [&context](std::int32_t record) {
        return context.mode == pass_mode::summarise && wanted(context, record);
    };
    settings.stopped = [&context] { return context.watch.halted(); };
    settings.bytes_read = &context.counts.bytes_done;
    context.counts.records_total = -1;  // known once the pass has ended
    ready_records stream(std::move(settings));
    progress_line line(context.counts, options.progress && context.mode == pass_mode::summarise);
    {
        progress_updates updates(line, true);
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < options.jobs; ++t) {
            workers.emplace_back([&context, &stream, &handed_out] {
                record_worker worker(context.record_inputs);
                ready_record record;
                while (stream.next(record)) {
                    if (context.watch.halted()) {
                        // The records in hand are finished, no more.
                    } else if (context.writer.open()) {
                        ready_record_parts source(record);
                        summarise(context, worker, source, record.record, handed_out);
                    } else {
                        stream.halt();
                    }
                    stream.done(record);
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        stream.finish();
    }
    line.finish();
    context.inputs.indexes = std::move(stream.indexes());
    read_errors = stream.read_errors();
    return stream.ends();
}

// The faults of a pass over the run files that stop the study, file by file
// in the order of the list's distinct names.
void check_pass(const study_inputs& inputs, const std::vector<scan_end>& ends,
                const std::vector<int>& read_errors) {
    for (std::size_t i = 0; i < inputs.distinct.size(); ++i) {
        const std::string& name = inputs.distinct[i];
        const file_index& index = inputs.indexes[i];
        if (ends[i] == scan_end::read_error) {
            throw system_failure(name + " could not be read", read_errors[i]);
        }
        if (ends[i] == scan_end::stopped) continue;
        if (!index.has_header) throw bad_data(hint_text(app::hint_no_header(name)));
        if (index.blocks.empty()) {
            throw bad_data(name + " holds no record: no line after its header has a " +
                           "record number in columns 1-6");
        }
    }
}

// The hashes of a whole pass: each must be the one the folder kept of the
// file, if any; the inputs take them.
void take_content_hashes(study_inputs& inputs) {
    for (std::size_t i = 0; i < inputs.distinct.size(); ++i) {
        const std::string& kept = inputs.identities[i].content_hash;
        if (!kept.empty() && kept != inputs.indexes[i].content_hash) {
            throw inputs_changed(inputs.distinct[i] +
                                 " changed: its contents differ from those the study was made "
                                 "from, under the same size and time; --force redoes the whole "
                                 "study from the new inputs");
        }
        inputs.identities[i].content_hash = inputs.indexes[i].content_hash;
    }
    for (std::size_t k = 0; k < inputs.slot.size(); ++k)
        inputs.manifest.run_files[k].content_hash = inputs.identities[inputs.slot[k]].content_hash;
}

bool same_hashes(const study_manifest& kept, const study_manifest& now) {
    if (kept.run_files.size() != now.run_files.size()) return false;
    for (std::size_t k = 0; k < kept.run_files.size(); ++k)
        if (kept.run_files[k].content_hash != now.run_files[k].content_hash) return false;
    return true;
}

// The record of the inputs names every record they hold and the hash of
// every file; it keeps the options of the run that made the study. One that
// cannot be read is left as it is.
void keep_records_and_hashes(study_dir& dir, const study_manifest& now) {
    std::string why;
    std::optional<study_manifest> kept = read_manifest(dir.descriptor(), why);
    if (!why.empty()) return;
    study_manifest manifest = kept ? *kept : now;
    if (kept && !kept->records.empty() && same_hashes(*kept, now)) return;
    manifest.records = now.records;
    manifest.run_files = now.run_files;
    write_manifest(dir.descriptor(), dir.names(), manifest, true);
}

// What a whole pass learned, kept in the folder: the records, the hashes and
// the index. Without them a later run reads all the files again, no more: a
// failure is noted, and ends only a run that was to make the index.
void keep_what_the_pass_learned(pass_context& context) {
    if (!context.writer.open()) throw context.writer.why_not_open();
    try {
        context.writer.clear_for_new_inputs();
        keep_records_and_hashes(*context.writer.dir(), context.inputs.manifest);
        keep_index(*context.writer.dir(), context.inputs);
    } catch (const study_failure& failure) {
        if (context.mode == pass_mode::index || !failure.of_environment()) throw;
        context.writer.note(failure);
    }
}

pass_outcome pass_over_run_files(pass_context& context) {
    handed_out_records handed_out;
    std::vector<int> read_errors;
    const std::vector<scan_end> ends = read_run_files(context, handed_out, read_errors);
    if (context.watch.changed_file() || context.watch.any_file_changed(ends))
        throw changed_while_read(*context.watch.changed_file());
    check_pass(context.inputs, ends, read_errors);
    if (context.writer.refusal()) throw *context.writer.refusal();

    pass_outcome outcome;
    outcome.whole =
        std::all_of(ends.begin(), ends.end(), [](scan_end end) { return end == scan_end::whole; });
    outcome.held = held_records(context.inputs.indexes);
    if (!outcome.whole) {  // stopped: what it met so far
        outcome.handed_out = handed_out.take();
        return outcome;
    }
    take_content_hashes(context.inputs);
    context.inputs.manifest.records.assign(outcome.held.begin(), outcome.held.end());
    keep_what_the_pass_learned(context);
    if (context.mode == pass_mode::summarise) {
        const std::set<std::int32_t> done = handed_out.take();
        summarise_from_index(context, outcome.held, handed_out, done);
        outcome.handed_out = handed_out.take();
        outcome.handed_out.insert(done.begin(), done.end());
    }
    return outcome;
}

}  // namespace

pass_outcome summarise_records(pass_context& context, bool indexed) {
    if (!indexed) {
        // A signal before the pass: nothing is read (an index-only run still
        // looks whether a file changed first).
        if (context.watch.halted() && context.mode == pass_mode::summarise) return {};
        return pass_over_run_files(context);
    }
    pass_outcome outcome;
    outcome.whole = true;
    outcome.held = held_records(context.inputs.indexes);
    if (context.mode == pass_mode::index) return outcome;
    handed_out_records handed_out;
    summarise_from_index(context, outcome.held, handed_out, {});
    outcome.handed_out = handed_out.take();
    return outcome;
}

}  // namespace calver::study
