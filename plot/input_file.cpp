/*
 * Opens an input in binary, testing for a folder first because some platforms open one as a stream
 * and fail only at the first read.
 */
#include "plot/input_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "plot/series.hpp"

namespace calver::plot {

std::ifstream open_input_file(const std::string& path, const std::string& kind) {
    std::error_code error;
    // With an error_code a missing path gives false, not an exception, and is refused below.
    if (std::filesystem::is_directory(path, error)) {
        throw refused(located(path, 0, "a folder, not a " + kind));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw refused(located(path, 0, std::string("cannot open: ") + std::strerror(errno)));
    return in;
}

}  // namespace calver::plot
