/*
 * Builds each layout on its first call and keeps it, so callers share one object and may hold the
 * reference.
 */
#include "app/layouts.hpp"

#include <string>

#include "app/statistics.hpp"

namespace calver::app {

const textio::layout& whole_line_layout() {
    static const textio::layout whole_line("(a)");
    return whole_line;
}

const textio::layout& extraction_header_layout() {
    static const textio::layout header("('" + std::string(kExtractionHeader) + "')");
    return header;
}

}  // namespace calver::app
