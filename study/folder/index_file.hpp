#pragma once
// The index of a study's run files, kept in the study folder beside the
// record of its inputs: where every record's block stands in every distinct
// run file. A run that finds it, for files that are still the ones it was
// made of, reads only the bytes of the records it summarises; so can every
// task of a cluster job.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "study/folder/folder_layout.hpp"  // kIndexName
#include "study/folder/manifest.hpp"
#include "study/read/record_index.hpp"

namespace calver::study {

// The text of the index of `files` (distinct run files, their identities in
// the same order), handed to `put` in pieces of about 64 KiB (a study of many
// records has an index of megabytes); and the indexes read back from such a
// text: nothing when it is not one, or when it was made of files other than
// `files`.
void index_text(const std::vector<run_file_identity>& files, const std::vector<file_index>& indexes,
                const std::function<void(const std::string&)>& put);
std::optional<std::vector<file_index>> parse_index(const std::string& text,
                                                   const std::vector<run_file_identity>& files);

}  // namespace calver::study
