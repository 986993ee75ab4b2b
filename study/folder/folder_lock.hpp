#pragma once
// The lock that runs of one study folder hold on its lock file: ordinary runs
// take it shared (the tasks of a cluster job work side by side on disjoint
// records); a run that clears the folder's results takes it exclusive, so that
// no older run puts a record of other inputs beside its own. It is an fcntl lock, which
// NFS carries to the server; where the file system refuses locks the runs go
// on without one.

#include <functional>
#include <string>

#include "study/folder/descriptor.hpp"
#include "study/folder/folder_layout.hpp"  // kLockName

namespace calver::study {

class folder_lock {
  public:
    enum class mode { shared, exclusive };

    folder_lock() = default;

    // Takes the lock of the folder open as `folder` (named `path`, for the
    // messages). `while_exclusive` runs while no other run holds the lock, if
    // ever this run holds it exclusive (what other runs left behind is stale
    // then). While
    // other runs keep it from being had, `waiting` is told once and the lock
    // is asked for again until it is had or `stopped` says to give up (false
    // then). Throws study_failure when the lock file cannot be made.
    bool take(int folder, const std::string& path, mode how,
              const std::function<void(const std::string&)>& waiting,
              const std::function<bool()>& stopped, const std::function<void()>& while_exclusive);

    // The downgrade: an exclusive lock becomes shared, in one step.
    void downgrade();

    // Whether the lock was taken (or refused by the file system, when the
    // run goes on without one).
    bool taken() const { return file_.is_open(); }
    // Whether the file system refused locks.
    bool refused() const { return refused_; }

  private:
    descriptor file_;
    std::string path_;
    bool refused_ = false;
};

}  // namespace calver::study
