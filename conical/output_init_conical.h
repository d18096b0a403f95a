// Output initialisation of a conical run: stem, deletions for a fresh start, and the
// header and title lines of a new all-orders file.
#pragma once

#include <string>

namespace conical {

void init_output_conical(int i_out, int i_eff, int i_format, int ordmin_r, int ordmax_r, int n,
                         const std::string& fname_out, int& ierr, int& nstem);

}  // namespace conical
