#include "study/outputs/kept_settings.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "study/folder/folder_layout.hpp"

namespace calver::study {

namespace fs = std::filesystem;

namespace {

// The text of a file the study keeps, or nothing when there is none.
std::optional<std::string> kept_text(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of a file the study keeps one value in, without the line ends
// after it.
std::optional<std::string> kept_line(const fs::path& path) {
    std::optional<std::string> text = kept_text(path);
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
        text->pop_back();
    return text;
}

}  // namespace

std::optional<year_range> kept_years(const study_dir& dir) {
    const fs::path path = fs::path(dir.path()) / kYearsName;
    const std::optional<std::string> text = kept_line(path);
    if (!text) return std::nullopt;
    try {
        return parse_year_range(*text);
    } catch (const study_failure& e) {
        throw refused(path.string() + ": " + e.what());
    }
}

std::optional<std::vector<region>> kept_regions(const study_dir& dir) {
    const fs::path path = fs::path(dir.path()) / kRegionsName;
    const std::optional<std::string> text = kept_text(path);
    if (!text) return std::nullopt;
    return parse_regions(*text, path.string());
}

std::optional<double> kept_threshold(const study_dir& dir) {
    const fs::path path = fs::path(dir.path()) / kThresholdName;
    const std::optional<std::string> text = kept_line(path);
    if (!text) return std::nullopt;
    return parse_threshold(*text, path.string());
}

}  // namespace calver::study
