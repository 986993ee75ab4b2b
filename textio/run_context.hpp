#pragma once
// A run context owns everything one run of the text layer works on: its file
// units, its console (the descriptors that stand for standard input, output
// and error) and the folder that relative file names resolve against. Two runs
// with two contexts share nothing, so they can go side by side in one process.

#include <memory>

namespace calver::textio {

namespace detail {
struct run_data;
}  // namespace detail

// The descriptors a run's console reads and writes. They stay the caller's:
// the context neither closes nor owns them.
struct console_streams {
    int input = 0;
    int output = 1;
    int error = 2;
};

// Relative names resolve against the process's current folder (AT_FDCWD).
inline constexpr int kCurrentFolder = -100;

class run_context {
  public:
    // The process's own console; relative names against the current folder.
    run_context();
    // `folder` is an open descriptor of the folder that relative names resolve
    // against, or kCurrentFolder; it stays the caller's.
    explicit run_context(console_streams streams, int folder = kCurrentFolder);
    // Closes every file still connected, its pending output written.
    ~run_context();
    run_context(const run_context&) = delete;
    run_context& operator=(const run_context&) = delete;

    // The run's state, for the text layer itself.
    detail::run_data& data() { return *data_; }
    const detail::run_data& data() const { return *data_; }

  private:
    std::unique_ptr<detail::run_data> data_;
};

}  // namespace calver::textio
