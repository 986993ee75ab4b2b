#include "plot/output_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "plot/plot_failure.hpp"
#include "study/folder/durable_write.hpp"

namespace calver::plot {
namespace {

// The temporary names of the outputs under way (the figure, and its values
// beside it), for remove_pending(): fixed buffers, so that removing them
// allocates nothing.
constexpr int kSlots = 2;
char g_pending[kSlots][4096] = {};

// Throws what calver_plot says of an output it cannot write: the target and
// the system's reason, whatever step failed.
[[noreturn]] void fail_to_write(const std::string& target, const study::study_failure& failure) {
    throw cannot_write("cannot write " + target + ": " + std::strerror(failure.error_number()));
}

}  // namespace

output_file::output_file(std::string target) : target_(std::move(target)) {
    if (target_.size() + 12 >= sizeof g_pending[0]) {
        throw cannot_write("cannot write " + target_ + ": the name is too long");
    }
    try {
        temporary_ = study::make_unique_temporary_beside(target_);
    } catch (const study::study_failure& failure) {
        fail_to_write(target_, failure);
    }
    for (slot_ = 0; slot_ < kSlots - 1 && g_pending[slot_][0] != '\0'; ++slot_) {
    }
    std::memcpy(g_pending[slot_], temporary_.c_str(), temporary_.size() + 1);
}

output_file::~output_file() {
    if (!committed_) ::unlink(temporary_.c_str());
    g_pending[slot_][0] = '\0';
}

void output_file::commit() {
    struct stat st {};
    if (::stat(temporary_.c_str(), &st) != 0 || st.st_size == 0) {
        throw cannot_write("nothing was drawn into " + target_);
    }
    // On disk before it takes the target's name, and the name on disk after:
    // a crash leaves the old figure or the new one, never an empty file.
    try {
        study::replace_file_by_path(temporary_, target_);
    } catch (const study::study_failure& failure) {
        fail_to_write(target_, failure);
    }
    committed_ = true;
    g_pending[slot_][0] = '\0';
}

void output_file::remove_pending() {
    for (char* pending : g_pending) {
        if (pending[0] != '\0') ::unlink(pending);
        pending[0] = '\0';
    }
}

}  // namespace calver::plot
