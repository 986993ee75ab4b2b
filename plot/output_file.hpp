#pragma once
// The figure's file appears only whole: it is drawn under a temporary name
// beside the target (so that the final rename stays on one file system),
// flushed, and renamed at the end; a run that fails leaves neither.

#include <string>

namespace calver::plot {

class output_file {
  public:
    // Creates the empty temporary file beside `target`; throws a plot_failure
    // (system) naming the target when the folder takes no file.
    explicit output_file(std::string target);
    // Removes the temporary file unless commit() has renamed it.
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }

    // Flushes the temporary file and renames it over the target (the one
    // durable write of the study's folder library), replacing a file there.
    // Throws a plot_failure (system) when it is empty or cannot be put there.
    void commit();

    // Removes the temporary files of the outputs under way (two at most: a
    // figure and its values), if any: for an exit that bypasses destructors.
    static void remove_pending();

  private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
    int slot_ = 0;  // in the pending names
};

}  // namespace calver::plot
