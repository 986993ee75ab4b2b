/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it with its
 * contents when the object goes. The member functions turn a name into a path inside that folder
 * and hand it to the free whole-file functions, which work on any path.
 */
#include "support/scratch_dir.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace calver::testing {

scratch_dir::scratch_dir() {
    std::string base = std::filesystem::temp_directory_path() / "calver-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name.data();
}

scratch_dir::~scratch_dir() {
    // With an error code, a failed removal is not thrown; an exception leaving a destructor would
    // end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void scratch_dir::write(const std::string& name, const std::string& contents) const {
    write_file(file(name), contents);
}

std::string scratch_dir::read(const std::string& name) const {
    return read_file(file(name));
}

bool scratch_dir::exists(const std::string& name) const {
    return std::filesystem::exists(file(name));
}

std::string read_file(const std::string& path) {
    // Binary mode keeps line ends and other bytes exactly as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& contents) {
    // Existing contents are replaced, but missing parent folders are not created.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << contents;
}

}  // namespace calver::testing
