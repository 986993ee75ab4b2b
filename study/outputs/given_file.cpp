/*
 * Copies a file byte for byte into one string, in binary mode so that line ends stay as they are;
 * an empty file gives an empty string.
 */
#include "study/outputs/given_file.hpp"

#include <fstream>
#include <sstream>

#include "study/failure.hpp"

namespace calver::study {

std::string read_given_file(const std::string& path, const std::string& what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw refused("cannot open the " + what + " file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw refused("cannot read the " + what + " file " + path);
    return text.str();
}

}  // namespace calver::study
