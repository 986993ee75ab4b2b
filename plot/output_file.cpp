#include "plot/output_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace calver::plot {
namespace {

// The temporary names of the outputs under way (the figure, and its values
// beside it), for remove_pending(): fixed buffers, so that removing them
// allocates nothing.
constexpr int kSlots = 2;
char g_pending[kSlots][4096] = {};

std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

output_file::output_file(std::string target) : target_(std::move(target)) {
    // A hidden name that keeps the target's, so that a leftover of a killed
    // run is recognisable beside it.
    std::string pattern = folder_of(target_) + "." + name_of(target_) + ".tmp.XXXXXX";
    if (pattern.size() >= sizeof g_pending[0]) {
        throw std::runtime_error("cannot write " + target_ + ": the name is too long");
    }
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write " + target_ + ": " + std::strerror(errno));
    }
    // mkstemp makes the file private; the figure gets a new file's usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, static_cast<mode_t>(0666) & ~mask);
    ::close(fd);
    temporary_ = name.data();
    for (slot_ = 0; slot_ < kSlots - 1 && g_pending[slot_][0] != '\0'; ++slot_) {
    }
    std::memcpy(g_pending[slot_], temporary_.c_str(), temporary_.size() + 1);
}

output_file::~output_file() {
    if (!committed_) ::unlink(temporary_.c_str());
    g_pending[slot_][0] = '\0';
}

void output_file::commit() {
    struct stat st {};
    if (::stat(temporary_.c_str(), &st) != 0 || st.st_size == 0) {
        throw std::runtime_error("nothing was drawn into " + target_);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw std::runtime_error("cannot write " + target_ + ": " + std::strerror(errno));
    }
    committed_ = true;
    g_pending[slot_][0] = '\0';
}

void output_file::remove_pending() {
    for (char* pending : g_pending) {
        if (pending[0] != '\0') ::unlink(pending);
        pending[0] = '\0';
    }
}

}  // namespace calver::plot
