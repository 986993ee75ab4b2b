#include "app/layouts.hpp"

namespace calver::app {

const textio::layout& whole_line_layout() {
    static const textio::layout whole_line("(a)");
    return whole_line;
}

}  // namespace calver::app
