#pragma once
// A file the user names on the command line (coordinates, regions), read
// whole before it is parsed, so that its parser sees text and the reading
// fails in one way.

#include <string>

namespace calver::study {

// The bytes of `path`. A file that cannot be opened or read is refused
// (study_failure) as "cannot open the <what> file <path>" or "cannot read ...".
std::string read_given_file(const std::string& path, const std::string& what);

}  // namespace calver::study
