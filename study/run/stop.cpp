#include "study/run/stop.hpp"

namespace calver::study {

study_failure stopped(const study_options& options, const std::string& what) {
    const int number = stop_signal(options);
    return stopped_by(number, std::string("stopped by ") + signal_name(number) + " " + what +
                                  "; the same command goes on where it stopped");
}

void stop_if_asked(const study_options& options) {
    if (stop_signal(options) != 0) throw stopped(options, "before writing anything");
}

}  // namespace calver::study
