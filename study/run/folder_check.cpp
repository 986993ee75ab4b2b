#include "study/run/folder_check.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "study/folder/index_file.hpp"
#include "study/folder/input_check.hpp"
#include "study/folder/manifest.hpp"
#include "study/run/messages.hpp"
#include "study/run/stop.hpp"

namespace calver::study {
namespace {

namespace fs = std::filesystem;

// The refusals of a folder whose record of its inputs does not serve.
study_failure unreadable_record(const std::string& folder, const std::string& why) {
    return refused(folder + "/" + kManifestName + " cannot be read: " + why);
}
study_failure other_inputs(const std::string& folder, const std::string& difference) {
    return refused(folder + " was made from other inputs: " + difference +
                   "; --force redoes the whole study from the new inputs");
}

// The identities of the distinct run files as `manifest` has them.
std::vector<run_file_identity> identities_of(const study_inputs& inputs,
                                             const study_manifest& manifest) {
    std::vector<run_file_identity> identities(inputs.distinct.size());
    for (std::size_t k = 0; k < inputs.slot.size(); ++k)
        identities[inputs.slot[k]] = manifest.run_files[k];
    return identities;
}

struct folder_comparison {
    folder_state state = folder_state::new_study;
    // The same inputs under new modification times (or with hashes taken
    // now): the record of the inputs and the index are written again.
    bool record_again = false;
    std::optional<study_manifest> made_from;
};

// How the folder (open as `dir`) stands to the inputs; the inputs take the
// content hashes the folder kept of them.
folder_comparison compare_with_folder(const study_options& options, const study_dir& dir,
                                      study_inputs& inputs) {
    folder_comparison comparison;
    std::string why;
    comparison.made_from = read_manifest(dir.descriptor(), why);
    if (!comparison.made_from && !why.empty()) throw unreadable_record(options.folder, why);
    if (!comparison.made_from) {
        // Results without a record of their inputs cannot be told current.
        if (holds_study_results(options.folder)) {
            if (options.force) {
                comparison.state = folder_state::redo_from_new_inputs;
                return comparison;
            }
            throw refused(options.folder +
                          " holds study results but no record of the inputs they were made "
                          "from; --force redoes the whole study from these inputs");
        }
        return comparison;
    }
    const input_check check = check_inputs(*comparison.made_from, inputs.manifest,
                                           descriptors_by_line(inputs), options.verify_inputs);
    if (!check.difference.empty()) {
        if (!options.force) throw other_inputs(options.folder, check.difference);
        comparison.state = folder_state::redo_from_new_inputs;
        return comparison;
    }
    for (std::size_t k = 0; k < inputs.slot.size(); ++k)
        inputs.identities[inputs.slot[k]].content_hash = inputs.manifest.run_files[k].content_hash;
    comparison.state = folder_state::same_inputs;
    comparison.record_again = check.record_again;
    return comparison;
}

// The index the folder keeps of these inputs, when it serves. The same bytes
// under new times (or hashed now where no hash was kept) keep their index,
// and both records of them take the new times and hashes.
bool take_kept_index(const study_options& options, study_dir& dir,
                     const folder_comparison& comparison, study_inputs& inputs) {
    if (!comparison.record_again) {
        return comparison.state == folder_state::same_inputs &&
               load_kept_index(options.folder, inputs.identities, inputs);
    }
    study_manifest made_from = *comparison.made_from;
    const bool indexed = load_kept_index(options.folder, identities_of(inputs, made_from), inputs);
    made_from.run_files = inputs.manifest.run_files;
    write_manifest(dir.descriptor(), dir.names(), made_from, true);
    if (indexed) keep_index(dir, inputs);
    return indexed;
}

}  // namespace

void lock_folder(const study_options& options, study_dir& dir, folder_lock::mode how) {
    // Taken once, in the mode the run needs from its start.
    if (dir.locked()) return;
    if (!dir.lock(
            how, [](const std::string& text) { print_message(text); },
            [&options] { return stop_signal(options) != 0; })) {
        throw stopped(options, "before writing anything");
    }
}

folder_plan check_against_folder(const study_options& options, study_inputs& inputs) {
    folder_plan plan;
    std::error_code error;
    if (!fs::is_directory(options.folder, error)) return plan;
    plan.dir = std::make_unique<study_dir>(options.folder);
    // A --force run may redo the study: exclusive until it knows.
    lock_folder(options, *plan.dir,
                options.force ? folder_lock::mode::exclusive : folder_lock::mode::shared);
    const folder_comparison comparison = compare_with_folder(options, *plan.dir, inputs);
    plan.state = comparison.state;
    // Only a study redone from new inputs clears the folder: the rest share it.
    if (options.force && plan.state != folder_state::redo_from_new_inputs)
        plan.dir->downgrade_lock();
    plan.indexed = take_kept_index(options, *plan.dir, comparison, inputs);
    if (plan.indexed) {
        const std::set<std::int32_t> held = held_records(inputs.indexes);
        inputs.manifest.records.assign(held.begin(), held.end());
    }
    return plan;
}

void write_first_manifest(const std::string& folder, study_dir& dir,
                          const study_manifest& manifest) {
    // Whether this run put it there or another run did first (or, where the
    // file system offers no way to put a file only where there is none,
    // replaced it just after), the record there must be of these inputs.
    write_manifest(dir.descriptor(), dir.names(), manifest, false);
    std::string why;
    const auto made_from = read_manifest(dir.descriptor(), why);
    if (!made_from) throw unreadable_record(folder, why);
    const std::string difference = input_difference(*made_from, manifest);
    if (!difference.empty()) throw other_inputs(folder, difference);
}

void keep_index(study_dir& dir, const study_inputs& inputs) {
    study_dir::replacement out(dir, kIndexName);
    index_text(inputs.identities, inputs.indexes, [&](const std::string& text) { out.put(text); });
    out.commit();
}

bool load_kept_index(const std::string& folder, const std::vector<run_file_identity>& identities,
                     study_inputs& inputs) {
    std::ifstream in(folder + "/" + kIndexName, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    auto indexes = parse_index(text.str(), identities);
    if (!indexes) return false;
    inputs.indexes = std::move(*indexes);
    return true;
}

std::set<std::int32_t> held_records(const std::vector<file_index>& indexes) {
    std::set<std::int32_t> held;
    for (const auto& index : indexes)
        for (const record_span& span : index.blocks)
            held.insert(span.record);
    return held;
}

}  // namespace calver::study
