#pragma once
// The figure's file appears only whole: it is drawn under a temporary name
// beside the target (so that the final rename stays on one file system) and
// renamed at the end; a run that fails leaves neither.

#include <string>

namespace calver::plot {

class output_file {
  public:
    // Creates the empty temporary file beside `target`; throws
    // std::runtime_error naming the target when the folder takes no file.
    explicit output_file(std::string target);
    // Removes the temporary file unless commit() has renamed it.
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }

    // Renames the temporary file to the target, replacing a file there.
    // Throws std::runtime_error when it is empty or cannot be renamed.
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
