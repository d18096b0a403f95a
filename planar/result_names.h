// Names of the per-order and ellipsometric result files, and the digits of iter that
// scan runs build into their file names.
#pragma once

#include <string>

namespace planar {

// The order tag: 'p' (m > 0), 'm' (m < 0) or '0' (m = 0), then the tens and units
// digits of |m|; magnitudes of 100 or more keep all their digits.
std::string order_tag(int m);
// stem // tag(m) // ext, blank-padded to 260 characters; the stem is fname_out up to
// its first pair of blanks (nstem - 1 characters, nstem 1-based).
std::string order_file_name(const std::string& fname_out, int nstem, int m,
                            const std::string& ext);
// stem // ext, blank-padded to 260 characters (the ellipsometric files).
std::string untagged_file_name(const std::string& fname_out, int nstem, const std::string& ext);
// |iter| edited as I4, keeping its last character when |iter| < 10, its last two when
// < 100, its last three when < 1000, all four otherwise ("****" beyond 9999).
std::string iter_digits(int iter);

}  // namespace planar
