#pragma once
// What a study was made from, kept in DIR/study.json: the list file, each run
// file it names (size, modification time, XXH3 checksums of its first and last
// 64 KiB, and a hash of its whole content once a pass has read it), the options of the first run
// and every record number the run files hold. A later run compares its own inputs with it, so that
// a study is never extended or resumed from files that have changed since it was made.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "study/folder/durable_write.hpp"
#include "study/folder/folder_layout.hpp"  // kManifestName

namespace calver::study {

// One list line's run file as it stood when the study read it.
struct run_file_identity {
    std::string name;  // as the list gives it
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;  // since the epoch
    std::string head_checksum;     // of the first 64 KiB (all of a smaller file)
    std::string tail_checksum;     // of the last 64 KiB
    // Of the whole file, once a pass has read it whole (empty before).
    std::string content_hash;
};

struct study_manifest {
    std::string list_file;
    // The folder the run files' names are relative to (the first run's
    // current folder), for a --collect run from elsewhere; empty if unknown.
    std::string run_folder;
    std::vector<run_file_identity> run_files;  // in list order, one per line
    bool tables = false;
    bool plots = false;
    std::vector<std::int32_t> records;  // ascending
};

// The identity of the open file `fd` listed as `name`; the system's error
// number when it cannot be read.
int identify_run_file(int fd, const std::string& name, run_file_identity& identity);

// Whether the open file `fd` still has the size and modification time of
// `identity`.
bool same_size_and_time(int fd, const run_file_identity& identity);

// The manifest's text, and the manifest of a text (nothing when it is not one).
// The text is UTF-8: a name that is not is kept in hexadecimal beside its
// readable form. Texts written before, with names in raw bytes, read too.
std::string manifest_text(const study_manifest& manifest);
std::optional<study_manifest> parse_manifest(const std::string& text);

// What differs between the inputs a study was made from and the ones given
// now, as a phrase for the user ("run2.txt changed: size 10 bytes, now 12"),
// or "" when they are the same. Options and records are not compared: they
// follow from the inputs or only add files.
std::string input_difference(const study_manifest& made_from, const study_manifest& now);

// Whether the inputs differ from those the study was made from only in the
// modification times of files whose whole content was hashed (a copy without
// its times, a touch): a hash of them now tells whether they are the same.
bool only_times_differ(const study_manifest& made_from, const study_manifest& now);

// Reads DIR/study.json through the folder descriptor: nothing when there is
// none; `error` says why when one is there but cannot be read or parsed.
std::optional<study_manifest> read_manifest(int folder, std::string& error);

// Writes the manifest durably under this run's temporary name (`names`) and
// puts it in place: with `replace` over one that is there (an atomic replace),
// else only where there is none (returns false when another run put one there
// first). Throws a system failure (study_failure) when the folder cannot be
// written.
bool write_manifest(int folder, const pending_names& names, const study_manifest& manifest,
                    bool replace);

}  // namespace calver::study
