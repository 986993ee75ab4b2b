#pragma once
// Whether the run files are still those a study was made from. Size and the
// checksums of their ends tell most changes at once; a file whose time alone
// changed (copied without its times, touched) is hashed whole and compared
// with the hash the study kept, so that it costs one read and no redo.

#include <string>
#include <vector>

#include "study/folder/manifest.hpp"

namespace calver::study {

struct input_check {
    // What differs, as a phrase for the user; empty when the inputs are the same.
    std::string difference;
    // The same content under new modification times, hashes taken now where
    // the study kept none, or checksums of the form studies kept before: the
    // study's record of its inputs is to be written again with those made now.
    bool record_again = false;
};

// Compares the inputs given now (`now`, one entry a list line, each open as
// `descriptors[k]`) with those the study was made from. With `verify`, every
// file is hashed whole and compared (a file the study kept no hash of yet
// takes the one made now). Where they are the same, `now` takes the content
// hashes the study kept.
input_check check_inputs(const study_manifest& made_from, study_manifest& now,
                         const std::vector<int>& descriptors, bool verify);

}  // namespace calver::study
