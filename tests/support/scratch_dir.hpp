/*
 * Declares an owner for a temporary folder, whose lifetime is that of the object, and helpers that
 * read or write a file in one call.
 */
#pragma once
// A fresh folder per test, removed afterwards, with whole-file helpers.

#include <string>

namespace calver::testing {

class scratch_dir {
  public:
    scratch_dir();
    ~scratch_dir();
    // A copy would hold the same path, and whichever object went first would delete the folder
    // under the other.
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

  private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);

}  // namespace calver::testing
