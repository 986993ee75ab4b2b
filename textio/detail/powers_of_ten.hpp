#pragma once

namespace calver::textio::detail {

// powers_of_ten[k] is the double nearest to 10^k, k = 0 to 308.
extern const double powers_of_ten[309];

}  // namespace calver::textio::detail
