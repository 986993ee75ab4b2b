#pragma once
// The one durable write of the project: a file or folder is made under a
// temporary name, flushed, renamed over its target in one step (an atomic
// replace), and the folder that holds it flushed after, so that a crash, a
// full disk or a file system that refuses some renames never loses what was
// there before and never shows a part. Where the system refuses to swap two
// folders (NFS clients refuse every flag of renameat2, FUSE file systems often
// refuse the exchange), the old entry is renamed aside, the new one in, and
// the aside removed; a later run settles an aside that a crash left.
//
// Every fsync and rename of calver_study and calver_plot is made here, and the
// names of a run's temporary and aside entries too. Every function throws a
// system failure (study_failure, no_room or io) naming what it could not do.
#include <string>
#include <string_view>

#include "study/failure.hpp"
#include "study/folder/descriptor.hpp"

namespace calver::study {

// The names of the entries a run makes beside those it will replace:
// "<prefix><host>.<pid>.<what>", so that a later run can tell which run made
// one and whether that run still lives (owner_of reads them back).
class pending_names {
  public:
    // This host (with '.' and '/' made '_') and this process.
    pending_names();
    const std::string& host() const { return host_; }
    // A temporary entry of this run that becomes `what` when it is put in place.
    std::string temporary(std::string_view what) const;
    // Where `what` waits while its replacement takes its place, on a file
    // system that cannot swap folders.
    std::string aside(std::string_view what) const;

  private:
    std::string named(std::string_view prefix, std::string_view what) const;

    std::string host_;
};

// Which run made an entry named <prefix><host>.<pid>.<what>, when `name` is one.
struct pending_owner {
    std::string host;
    long pid = 0;
    std::string what;
};
bool read_pending_owner(std::string_view name, std::string_view prefix, pending_owner& owner);

// A new, empty file beside `target` under a name no other run takes
// (".NAME.tmp.XXXXXX"), with a new file's usual mode, for a writer that
// writes by path; its name is returned. Throws a system failure naming
// `target`.
std::string make_unique_temporary_beside(const std::string& target);

// Flushes the file open as `fd` to disk.
void flush_file(int fd, const std::string& name);
// Flushes the entry `name` of `folder`: a file, or a folder with the files it
// holds (one level, as the study's record folders are).
void flush_entry(int folder, const std::string& name);
// The same where nothing is left to lose should the flush fail (a removal
// already made): the failure is ignored.
void flush_folder_if_possible(int folder);

// The atomic replace: puts the flushed entry `temporary` of `folder` at
// `target`, replacing whatever is there whole, and flushes the folder. `aside`
// names where the old entry goes should the system refuse to swap folders. On
// a failure the old entry is still at `target` or at `aside`.
void atomic_replace(int folder, const std::string& temporary, const std::string& target,
                    const std::string& aside);
// Puts the flushed file `temporary` at `target` only where there is none, and
// flushes the folder; false (and `temporary` still there) when there is one.
bool place_if_absent(int folder, const std::string& temporary, const std::string& target);
// Settles an aside left by a run that ended between its renames: restored to
// `target` when nothing is there, removed when the new entry is in place.
void settle_aside(int folder, const std::string& aside, const std::string& target);
// The atomic replace of a file named by its path, for a writer that writes by
// path (calver_plot's figures): `temporary`, made beside `target` by
// make_unique_temporary_beside, flushed and put at `target`.
void replace_file_by_path(const std::string& temporary, const std::string& target);
// Moves `from` to `to` in `folder` in one step (a name taken out of the way
// before what it holds is removed); 0, or the system's error number.
int move_entry(int folder, const std::string& from, const std::string& to);

// A file written whole under a temporary name of `folder` and put in place
// at `target`: readers see the old file or the new one, never a part. It is
// dropped when not put in place. Each failure names `failing` (by default
// "cannot write TARGET") with the system's reason.
class durable_file {
  public:
    durable_file(int folder, std::string temporary, std::string target, std::string failing = {});
    ~durable_file();
    durable_file(const durable_file&) = delete;
    durable_file& operator=(const durable_file&) = delete;

    void put(std::string_view text);
    // Flushes and closes the file, then replaces the target with it (see
    // atomic_replace).
    void replace(const std::string& aside);
    // Flushes and closes the file, then puts it at the target only where there
    // is none; false when there is one (the temporary is then dropped).
    bool place_if_absent();

  private:
    void finish_writing();

    int folder_;
    std::string temporary_;
    std::string target_;
    std::string failing_;
    descriptor file_;
    bool placed_ = false;
};

}  // namespace calver::study
