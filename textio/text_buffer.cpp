/*
 * Blanks raw characters; the length test keeps negative lengths out of memset.
 */
#include "textio/text_buffer.hpp"

namespace calver::textio {

void blank(char* text, int length) {
    if (length > 0) std::memset(text, ' ', static_cast<std::size_t>(length));
}

}  // namespace calver::textio
