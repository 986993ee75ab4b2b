#pragma once
// Layouts that several phases of a run read or write with.

#include "textio/layout.hpp"

namespace calver::app {

// "(a)": a whole line as text, for the header lines a phase reads past.
const textio::layout& whole_line_layout();

// The extraction table's header line (kExtractionHeader).
const textio::layout& extraction_header_layout();

}  // namespace calver::app
