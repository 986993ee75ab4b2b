/*
 * Decides whether a study's inputs still match an earlier manifest, carrying content hashes over
 * into the new one. The manifests are compared first; contents are hashed just for files whose
 * modification time moved, or for all of them with `verify`.
 */
#include "study/input_check.hpp"

#include <cstring>
#include <map>

#include "study/content_hash.hpp"

namespace calver::study {

input_check check_inputs(const study_manifest& made_from, study_manifest& now,
                         const std::vector<int>& descriptors, bool verify) {
    const std::string difference = input_difference(made_from, now);
    if (!difference.empty() && !only_times_differ(made_from, now)) return {difference, false};
    // A difference that gets this far is in times alone, so the flag starts true even if the
    // hashes then match.
    input_check check{"", !difference.empty()};
    std::map<int, std::string> hashed;  // a file the list names twice is read once
    for (std::size_t k = 0; k < now.run_files.size(); ++k) {
        // Relies on both lists and `descriptors` running in the same order, one entry per file.
        const run_file_identity& was = made_from.run_files[k];
        run_file_identity& is = now.run_files[k];
        const bool retimed = was.modified_ns != is.modified_ns;
        // Copied before the skip below, so a file that is not read keeps its known hash.
        is.content_hash = was.content_hash;
        if (!retimed && !verify) continue;
        auto found = hashed.find(descriptors[k]);
        if (found == hashed.end()) {
            std::string text;
            if (const int error = hash_whole_file(descriptors[k], text); error != 0)
                return {is.name + " could not be read: " + std::strerror(error), false};
            found = hashed.emplace(descriptors[k], text).first;
        }
        if (was.content_hash.empty()) {
            // Nothing to verify against (only_times_differ needs a hash): the
            // hash taken now is kept for the next verification.
            is.content_hash = found->second;
            check.record_again = true;
        } else if (found->second != was.content_hash) {
            return {is.name + " changed: its contents differ (same size" +
                        (retimed ? ")" : " and time)"),
                    false};
        }
    }
    return check;
}

}  // namespace calver::study
