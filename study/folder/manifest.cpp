/*
 * Takes the identity of run files, compares two lists of them, and reads and writes the study's
 * record of its inputs. Identities come from fstat and checksums of the file's ends, so taking one
 * does not hash the whole content. The two comparisons work as a pair: input_difference words the
 * first difference it meets, and only_times_differ looks at the whole list to tell whether hashing
 * could still settle it.
 */
#include "study/folder/manifest.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "study/folder/descriptor.hpp"
#include "study/folder/detail/time_text.hpp"
#include "study/folder/durable_write.hpp"
#include "study/read/span_checksums.hpp"

namespace calver::study {
namespace {

// The seconds are widened before they are multiplied, so the product is made in 64 bits: 2 s and 5
// ns give 2000000005.
std::int64_t modified_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

// Returns 0 when all went well. If only the checksums fail, name, size and time are already set,
// so `identity` is not to be used after an error.
int identify_run_file(int fd, const std::string& name, run_file_identity& identity) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    identity.name = name;
    identity.size = st.st_size;
    identity.modified_ns = modified_ns(st);
    return span_checksums(fd, st.st_size, checksum_kind::xxh3, identity.head_checksum,
                          identity.tail_checksum);
}

// A file that cannot be examined counts as changed.
bool same_size_and_time(int fd, const run_file_identity& identity) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size == identity.size &&
           modified_ns(st) == identity.modified_ns;
}

std::string input_difference(const study_manifest& made_from, const study_manifest& now) {
    const auto& was = made_from.run_files;
    const auto& is = now.run_files;
    for (std::size_t i = 0; i < was.size() && i < is.size(); ++i) {
        const std::string line = "line " + std::to_string(i + 1) + " of the list";
        if (was[i].name != is[i].name) {
            return line + " named " + was[i].name + " and now names " + is[i].name;
        }
        if (was[i].size != is[i].size) {
            return is[i].name + " changed: it had " + std::to_string(was[i].size) +
                   " bytes and now has " + std::to_string(is[i].size);
        }
        // Whole-file hashes count only where both sides have one; a missing hash is no difference.
        if (was[i].head_checksum != is[i].head_checksum ||
            was[i].tail_checksum != is[i].tail_checksum ||
            (!was[i].content_hash.empty() && !is[i].content_hash.empty() &&
             was[i].content_hash != is[i].content_hash)) {
            return is[i].name + " changed: its contents differ (same size)";
        }
        if (was[i].modified_ns != is[i].modified_ns) {
            return is[i].name + " changed: it was modified at " +
                   detail::utc_time_text(was[i].modified_ns) + " and now at " +
                   detail::utc_time_text(is[i].modified_ns);
        }
    }
    // Reached only when the lines both lists have are the same: lists of 3 and 4 files are
    // compared over 3 lines, then told apart by their length.
    if (was.size() != is.size()) {
        return "the list named " + std::to_string(was.size()) + " run files and now names " +
               std::to_string(is.size());
    }
    return {};
}

bool only_times_differ(const study_manifest& made_from, const study_manifest& now) {
    const auto& was = made_from.run_files;
    const auto& is = now.run_files;
    if (was.size() != is.size()) return false;
    bool times = false;
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (was[i].name != is[i].name || was[i].size != is[i].size ||
            was[i].head_checksum != is[i].head_checksum ||
            was[i].tail_checksum != is[i].tail_checksum)
            return false;
        if (was[i].modified_ns == is[i].modified_ns) continue;
        // Without a kept hash there is nothing to compare a new one with, so this retimed file has
        // to count as changed.
        if (was[i].content_hash.empty()) return false;
        times = true;
    }
    // False when nothing differs at all, also for two empty lists.
    return times;
}

std::optional<study_manifest> read_manifest(int folder, std::string& error) {
    // Cleared first, because nothing returned with an empty `error` is how a caller knows that
    // there is no record yet.
    error.clear();
    const descriptor file(::openat(folder, kManifestName, O_RDONLY | O_CLOEXEC));
    if (!file.is_open()) {
        if (errno != ENOENT) error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    if (!read_whole(file.get(), text)) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    auto manifest = parse_manifest(text);
    if (!manifest) error = "it is not a record of a study's inputs";
    return manifest;
}

bool write_manifest(int folder, const pending_names& names, const study_manifest& manifest,
                    bool replace) {
    durable_file file(folder, names.temporary(kManifestName), kManifestName);
    file.put(manifest_text(manifest));
    if (replace) {
        file.replace(names.aside(kManifestName));
        return true;
    }
    // Of runs that start together exactly one makes the study's record.
    return file.place_if_absent();
}

}  // namespace calver::study
