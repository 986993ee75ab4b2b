/*
 * Keeps the record of what a study was made from: it identifies run files by size, time and
 * checksums of both ends, writes that as JSON and reads it back. A later run builds a second
 * manifest from the files as they are now, and input_difference puts the first mismatch into words
 * while only_times_differ picks out the case where nothing but modification times moved. Writing
 * goes through a temporary name, so the manifest's own name is given only to a text already
 * complete and synced. The text that manifest_text writes and the members that parse_manifest asks
 * for must change together.
 */
#include "study/manifest.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "study/descriptor.hpp"
#include "study/durable_files.hpp"
#include "study/json_text.hpp"

namespace calver::study {
namespace {

// Bytes hashed at each end of a run file, so identifying one costs at most two such reads however
// large it is. Another span would give other checksums, and existing studies would seem to have
// changed inputs.
constexpr std::int64_t kChecksumSpan = 64 * 1024;
// parse_manifest accepts this exact text only, so changing it makes the manifests already written
// unreadable.
constexpr const char* kFormat = "calver_study inputs 1";

// FNV-1a over 64 bits: enough to tell a rewritten file from the one a study
// read, with no library to depend on.
std::string checksum(const unsigned char* data, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ull;
    // The order, xor and then multiply, is what makes it the 1a variant, and the product is meant
    // to wrap at 64 bits. No bytes at all give the starting value, so two empty files compare as
    // equal.
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    char text[32];
    // The prefix names the method inside the stored value, and the zero padding keeps 16 digits,
    // so checksums can be compared as plain strings.
    std::snprintf(text, sizeof text, "fnv1a64:%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Fills `bytes` from `offset` and returns 0 or an errno value. The size on entry is how much is
// wanted, and on return how much was there. pread leaves the descriptor's own position alone.
int read_span(int fd, std::int64_t offset, std::vector<unsigned char>& bytes) {
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                            static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        // A signal may interrupt the read before any byte came; that is no failure, so the same
        // read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;  // shorter than it was a moment ago: what is there counts
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return 0;
}

// For people to read: 1500000000 becomes 1970-01-01T00:00:01.500000000Z. Comparisons use the whole
// number, not this text.
std::string time_text(std::int64_t ns) {
    const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%09lldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(ns % 1000000000));
    return text;
}

// One whole number of nanoseconds, so that times compare exactly and go through JSON without
// rounding.
std::int64_t modified_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Makes a missing member and one of the wrong kind look the same, as nullptr, so that callers can
// pass the result of member() straight in and test once.
const json_value* typed(const json_value* value, json_value::kind kind) {
    return value != nullptr && value->type == kind ? value : nullptr;
}

}  // namespace

// Returns 0 or an errno value; after a failure `identity` may be partly filled and must not be
// used. The hash of the whole content is not set here.
int identify_run_file(int fd, const std::string& name, run_file_identity& identity) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    identity.name = name;
    identity.size = st.st_size;
    identity.modified_ns = modified_ns(st);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::min(kChecksumSpan, st.st_size)));
    if (int error = read_span(fd, 0, bytes); error != 0) return error;
    identity.head_checksum = checksum(bytes.data(), bytes.size());
    // The head read may have shrunk the buffer, so it gets its full size again before the tail is
    // read.
    bytes.resize(static_cast<std::size_t>(std::min(kChecksumSpan, st.st_size)));
    // The tail starts one span before the end: in a file of 100000 bytes at 34464, overlapping the
    // head. A file of 64 KiB or less is read whole both times.
    if (int error = read_span(fd, st.st_size - static_cast<std::int64_t>(bytes.size()), bytes);
        error != 0)
        return error;
    identity.tail_checksum = checksum(bytes.data(), bytes.size());
    return 0;
}

// Looks at size and time without reading any content. When fstat fails the answer is false, so a
// file that cannot be looked at counts as changed.
bool same_size_and_time(int fd, const run_file_identity& identity) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size == identity.size &&
           modified_ns(st) == identity.modified_ns;
}

std::string manifest_text(const study_manifest& manifest) {
    std::string text = "{\n  \"format\": " + json_string(kFormat) + ",\n";
    text += "  \"list_file\": " + json_string(manifest.list_file) + ",\n";
    if (!manifest.run_folder.empty())
        text += "  \"run_folder\": " + json_string(manifest.run_folder) + ",\n";
    text += "  \"run_files\": [";
    for (std::size_t i = 0; i < manifest.run_files.size(); ++i) {
        const run_file_identity& f = manifest.run_files[i];
        text += i == 0 ? "\n" : ",\n";
        // The time is written twice, as text for a reader and as nanoseconds for parse_manifest,
        // which ignores the text. The content hash is left out while it is not known.
        text +=
            "    {\"name\": " + json_string(f.name) + ", \"size\": " + std::to_string(f.size) +
            ", \"modified\": " + json_string(time_text(f.modified_ns)) +
            ", \"modified_ns\": " + std::to_string(f.modified_ns) +
            ", \"head_checksum\": " + json_string(f.head_checksum) +
            ", \"tail_checksum\": " + json_string(f.tail_checksum) +
            (f.content_hash.empty() ? "" : ", \"content_hash\": " + json_string(f.content_hash)) +
            "}";
    }
    text += "\n  ],\n";
    text += std::string("  \"options\": {\"tables\": ") + (manifest.tables ? "true" : "false") +
            ", \"plots\": " + (manifest.plots ? "true" : "false") + "},\n";
    text += "  \"record_count\": " + std::to_string(manifest.records.size()) + ",\n";
    text += "  \"records\": [";
    for (std::size_t i = 0; i < manifest.records.size(); ++i) {
        if (i != 0) text += ",";
        // Sixteen numbers to a line: a new line starts at index 0, 16, 32 and so on.
        text += i % 16 == 0 ? "\n    " : " ";
        text += std::to_string(manifest.records[i]);
    }
    text += "\n  ]\n}\n";
    return text;
}

// Gives nothing when a member it cannot do without is missing or of the wrong kind. The run
// folder, the content hashes and the options may be absent, and members it does not know are
// passed over.
std::optional<study_manifest> parse_manifest(const std::string& text) {
    using kind = json_value::kind;
    const auto root = parse_json(text);
    if (!root || root->type != kind::object) return std::nullopt;
    const json_value* format = typed(root->member("format"), kind::string);
    const json_value* list = typed(root->member("list_file"), kind::string);
    const json_value* files = typed(root->member("run_files"), kind::array);
    const json_value* records = typed(root->member("records"), kind::array);
    if (format == nullptr || format->text != kFormat || list == nullptr || files == nullptr ||
        records == nullptr) {
        return std::nullopt;
    }
    study_manifest manifest;
    manifest.list_file = list->text;
    if (const json_value* folder = typed(root->member("run_folder"), kind::string))
        manifest.run_folder = folder->text;
    for (const json_value& file : files->items) {
        const json_value* name = typed(file.member("name"), kind::string);
        const json_value* size = typed(file.member("size"), kind::number);
        const json_value* modified = typed(file.member("modified_ns"), kind::number);
        const json_value* head = typed(file.member("head_checksum"), kind::string);
        const json_value* tail = typed(file.member("tail_checksum"), kind::string);
        if (!name || !size || !modified || !head || !tail) return std::nullopt;
        const json_value* hash = typed(file.member("content_hash"), kind::string);
        // Filled by position, so the order here must follow the order of the fields in
        // run_file_identity. A missing hash becomes an empty string, which the comparisons below
        // take as not known.
        manifest.run_files.push_back({name->text, size->number, modified->number, head->text,
                                      tail->text, hash != nullptr ? hash->text : std::string()});
    }
    if (const json_value* options = typed(root->member("options"), kind::object)) {
        const json_value* tables = typed(options->member("tables"), kind::boolean);
        const json_value* plots = typed(options->member("plots"), kind::boolean);
        manifest.tables = tables != nullptr && tables->flag;
        manifest.plots = plots != nullptr && plots->flag;
    }
    for (const json_value& record : records->items) {
        if (record.type != kind::number) return std::nullopt;
        manifest.records.push_back(static_cast<std::int32_t>(record.number));
    }
    return manifest;
}

// Returns the first difference as a phrase for a message, or an empty string when there is none.
// Files are compared by their place in the list, so the same names in another order count as a
// difference.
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
        // Content hashes count only when both sides have one; otherwise the checksums of the two
        // ends decide.
        if (was[i].head_checksum != is[i].head_checksum ||
            was[i].tail_checksum != is[i].tail_checksum ||
            (!was[i].content_hash.empty() && !is[i].content_hash.empty() &&
             was[i].content_hash != is[i].content_hash)) {
            return is[i].name + " changed: its contents differ (same size)";
        }
        if (was[i].modified_ns != is[i].modified_ns) {
            return is[i].name + " changed: it was modified at " + time_text(was[i].modified_ns) +
                   " and now at " + time_text(is[i].modified_ns);
        }
    }
    // Reached only when all the files both lists share agree, so a list that grew from 3 to 4 at
    // its end is told by its count.
    if (was.size() != is.size()) {
        return "the list named " + std::to_string(was.size()) + " run files and now names " +
               std::to_string(is.size());
    }
    return {};
}

// True when at least one time moved, names, sizes and end checksums all agree, and each file with
// a new time has a kept content hash to be compared with. Identical manifests give false.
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
        // Without a kept hash nothing could show that the middle of the file is still the same, so
        // the new time must stand as a change.
        if (was[i].content_hash.empty()) return false;
        times = true;
    }
    return times;
}

// Nothing with an empty `error` means that the folder has no manifest yet; nothing with a text
// means that there is one but it could not be opened, read or understood. Callers have to look at
// both.
std::optional<study_manifest> read_manifest(int folder, std::string& error) {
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

// With `replace` it puts the new manifest in place of an existing one and returns true. Without it
// an existing manifest stays, and the result says whether this one was placed. Failures are
// thrown, and the temporary file is removed first.
bool write_manifest(int folder, const std::string& temporary, const study_manifest& manifest,
                    bool replace) {
    const std::string text = manifest_text(manifest);
    auto fail = [&](const char* what) {
        // Saved at once, because the unlink that follows may overwrite errno and the message would
        // then name the wrong cause.
        const int error = errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        throw_system_failure(std::string(what) + " " + kManifestName, error);
    };
    descriptor file(
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    // Synced and closed before the file gets its final name, so that after a crash the name cannot
    // stand for a half-written text. An error reported only at close counts as well.
    if (!file.is_open() || !write_whole(file.get(), text) || ::fsync(file.get()) != 0 ||
        !file.close())
        fail("cannot write");
    try {
        if (replace) {
            put_in_place(folder, temporary, kManifestName, temporary + ".aside");
            return true;
        }
        // Of runs that start together exactly one makes the study's record.
        const bool placed = put_in_place_if_absent(folder, temporary, kManifestName);
        ::unlinkat(folder, temporary.c_str(), 0);
        return placed;
    } catch (const study_failure&) {
        ::unlinkat(folder, temporary.c_str(), 0);
        throw;
    }
}

}  // namespace calver::study
