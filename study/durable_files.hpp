#pragma once
// Putting a finished file or folder in place so that a crash, a full disk or
// a file system that refuses some renames never loses what was there before:
// what is put in place is flushed first, the folder after, and a folder that
// replaces another is swapped in whole. Where the system refuses the swap
// (NFS clients refuse every flag of renameat2, FUSE file systems often refuse
// the exchange), the old entry is renamed aside, the new one in, and the aside
// removed; a later run finds an aside that a crash left and settles it.

#include <stdexcept>
#include <string>

namespace calver::study {

// A failure of the system beneath the study (a full disk, an I/O error, a
// refused call), not of the run files' data: it never marks a record failed.
class environment_error : public std::runtime_error {
  public:
    environment_error(const std::string& what, int error_number);
    int error_number() const { return error_number_; }
    // A full disk or quota: nothing more can be written until there is room.
    bool no_room() const;

  private:
    int error_number_;
};

// Throws environment_error: "`what`: the system's text for `error_number`".
[[noreturn]] void throw_environment_error(const std::string& what, int error_number);

// Flushes the file open as `fd` to disk; throws environment_error naming `name`.
void sync_file(int fd, const std::string& name);

// Flushes the entry `name` of `folder` to disk: a file, or a folder with the
// files it holds (one level, as the study's record folders are). Throws
// environment_error.
void sync_entry(int folder, const std::string& name);

// Flushes the folder open as `folder` itself (its entries, after renames).
void sync_folder(int folder, const std::string& name);

// Puts the flushed entry `temporary` of `folder` at `target`, replacing
// whatever is there whole, and flushes the folder. `aside` names where the old
// entry goes should the system refuse to swap folders. Throws
// environment_error; the old entry is then still at `target` or at `aside`.
void put_in_place(int folder, const std::string& temporary, const std::string& target,
                  const std::string& aside);

// Puts the flushed file `temporary` at `target` only where there is none, and
// flushes the folder; false (and `temporary` still there) when there is one.
// Throws environment_error.
bool put_in_place_if_absent(int folder, const std::string& temporary, const std::string& target);

// Settles an aside left by a run that ended between its renames: restored to
// `target` when nothing is there, removed when the new entry is in place.
void settle_aside(int folder, const std::string& aside, const std::string& target);

}  // namespace calver::study
