/*
 * Forms the table's name from the list file's by writing a suffix over the extension, or after the
 * trimmed name if its last path component has no dot.
 */
#include <string_view>

#include "app/phases.hpp"

namespace calver::app {

bool derive_table_name(const name_buffer& list_name, name_buffer& table_name) {
    constexpr std::string_view kSuffix = "_out.txt";
    std::string_view name = list_name.view();
    // Only a "." of the final path component counts: a dot in a folder name
    // must not send the table elsewhere.
    std::size_t slash = name.rfind('/');
    std::size_t component = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = name.rfind('.');
    table_name.clear();
    if (dot != std::string_view::npos && dot >= component) {
        table_name.assign(name);
        for (std::size_t i = 0; i < kSuffix.size() && dot + i < name.size(); ++i) {
            table_name.set(static_cast<int>(dot + i), kSuffix[i]);
        }
    } else {
        std::string_view stem = list_name.trimmed();
        char joined[kNameLength];
        std::size_t n = 0;
        for (char c : stem)
            joined[n++] = c;
        // The suffix is cut where the buffer ends; a name that fills the buffer gets none, and the
        // result below is then false.
        for (std::size_t i = 0; i < kSuffix.size() && n < sizeof joined; ++i)
            joined[n++] = kSuffix[i];
        table_name.assign(std::string_view(joined, n));
    }
    return table_name.trimmed() != list_name.trimmed();
}

}  // namespace calver::app
