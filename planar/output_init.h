// Output initialisation of a planar run: the stem of the result-file name, the
// deletion of old result files when the output mode starts afresh (negative iout),
// and the header of a new all-orders file.
#pragma once

#include <string>

namespace planar {

// ierr: 0, or -1 when a file could not be opened; nstem: 1-based position of the
// first pair of blanks in fname_out (set when |iout| < 4).
void init_output(int iout, int i_eff, int i_format, int ipol, int ordmin_r, int ordmax_r, int n,
                 const std::string& fname_out, int& ierr, int& nstem);
// The older form: headers without angle columns.
void init_output_old(int iout, int i_eff, int i_format, int ipol, int ordmin_r, int ordmax_r,
                     int n, const std::string& fname_out, int& ierr, int& nstem);

}  // namespace planar
