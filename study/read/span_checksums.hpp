#pragma once
// The checksums of a run file's first and last 64 KiB: two short reads that
// tell most changes to a file without reading it whole. They are XXH3 (64
// bits), as the hash of the whole content is. Studies made before kept FNV-1a
// checksums ("fnv1a64:"); those are still made, only to compare a file with
// such a study's record of it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calver::study {

enum class checksum_kind { xxh3, fnv1a64 };

// The kind of a kept checksum, by its prefix; nothing for any other text.
std::optional<checksum_kind> kind_of_checksum(std::string_view checksum);

// The checksums of the first and of the last 64 KiB (all of a smaller file)
// of the open file `fd`, taken as `size` bytes long, read with pread. 0, or
// the system's error number.
int span_checksums(int fd, std::int64_t size, checksum_kind kind, std::string& head,
                   std::string& tail);

}  // namespace calver::study
