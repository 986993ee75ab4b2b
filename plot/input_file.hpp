#pragma once
// Opening a file calver_plot reads, with the refusals every input shares: a
// folder given where a file was meant, and a file that cannot be opened.

#include <fstream>
#include <string>

namespace calver::plot {

// Opens `path` for reading in binary; throws a plot_failure naming the path
// ("a folder, not a KIND", "cannot open: REASON"). `kind` names what the file
// should have been, such as "CSV file".
std::ifstream open_input_file(const std::string& path, const std::string& kind);

}  // namespace calver::plot
