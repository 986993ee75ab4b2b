#pragma once
// Putting a finished file or folder in place so that a crash, a full disk or
// a file system that refuses some renames never loses what was there before:
// what is put in place is flushed first, the folder after, and a folder that
// replaces another is swapped in whole. Where the system refuses the swap
// (NFS clients refuse every flag of renameat2, FUSE file systems often refuse
// the exchange), the old entry is renamed aside, the new one in, and the aside
// removed; a later run restores or drops an aside that a crash left.

#include <string>

#include "study/failure.hpp"

namespace calver::study {

// Flushes the file open as `fd` to disk. Every function here throws a system
// failure (study_failure, no_room or io) naming what it could not do.
void sync_file(int fd, const std::string& name);

// Flushes the entry `name` of `folder` to disk: a file, or a folder with the
// files it holds (one level, as the study's record folders are).
void sync_entry(int folder, const std::string& name);

// Flushes the folder open as `folder` itself (its entries, after renames).
void sync_folder(int folder, const std::string& name);

// Puts the flushed entry `temporary` of `folder` at `target`, replacing
// whatever is there whole, and flushes the folder. `aside` names where the old
// entry goes should the system refuse to swap folders. On a failure the old
// entry is still at `target` or at `aside`.
void put_in_place(int folder, const std::string& temporary, const std::string& target,
                  const std::string& aside);

// Puts the flushed file `temporary` at `target` only where there is none, and
// flushes the folder; false (and `temporary` still there) when there is one.
bool put_in_place_if_absent(int folder, const std::string& temporary, const std::string& target);

// Settles an aside left by a run that ended between its renames: restored to
// `target` when nothing is there, removed when the new entry is in place.
void restore_or_drop_aside(int folder, const std::string& aside, const std::string& target);

}  // namespace calver::study
