#include "study/folder/input_check.hpp"

#include <cstring>
#include <map>

#include "study/read/content_hash.hpp"
#include "study/read/span_checksums.hpp"

namespace calver::study {
namespace {

// A study made before the checksums of the files' ends were XXH3 kept FNV-1a
// ones. The files as they are now are checksummed that way too: where the
// two agree, the study's checksum is taken to be the XXH3 one made now (and
// the record is written again with it); where they differ, the old one stays
// and tells the change. An error text when a file cannot be read.
std::string take_earlier_checksums(study_manifest& made_from, const study_manifest& now,
                                   const std::vector<int>& descriptors, bool& earlier) {
    for (std::size_t k = 0; k < made_from.run_files.size() && k < now.run_files.size(); ++k) {
        run_file_identity& was = made_from.run_files[k];
        const run_file_identity& is = now.run_files[k];
        if (kind_of_checksum(was.head_checksum) != checksum_kind::fnv1a64 &&
            kind_of_checksum(was.tail_checksum) != checksum_kind::fnv1a64)
            continue;
        earlier = true;
        // Another name or size is told as such.
        if (was.name != is.name || was.size != is.size) continue;
        std::string head, tail;
        if (const int error =
                span_checksums(descriptors[k], is.size, checksum_kind::fnv1a64, head, tail);
            error != 0)
            return is.name + " could not be read: " + std::strerror(error);
        if (head == was.head_checksum) was.head_checksum = is.head_checksum;
        if (tail == was.tail_checksum) was.tail_checksum = is.tail_checksum;
    }
    return {};
}

}  // namespace

input_check check_inputs(const study_manifest& made_from, study_manifest& now,
                         const std::vector<int>& descriptors, bool verify) {
    // The record as it compares with the files now.
    study_manifest kept = made_from;
    bool earlier = false;
    if (std::string unread = take_earlier_checksums(kept, now, descriptors, earlier);
        !unread.empty())
        return {unread, false};
    const std::string difference = input_difference(kept, now);
    if (!difference.empty() && !only_times_differ(kept, now)) return {difference, false};
    input_check check{"", !difference.empty() || earlier};
    std::map<int, std::string> hashed;  // a file the list names twice is read once
    for (std::size_t k = 0; k < now.run_files.size(); ++k) {
        const run_file_identity& was = kept.run_files[k];
        run_file_identity& is = now.run_files[k];
        const bool retimed = was.modified_ns != is.modified_ns;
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
