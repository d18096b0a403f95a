#include "planar/output_init.h"

namespace planar {

// Placeholder until the output initialisation is built.
void init_output(int, int, int, int, int, int, int, const std::string&, int& ierr, int& nstem) {
  ierr = 0;
  nstem = 0;
}

void init_output_old(int, int, int, int, int, int, int, const std::string&, int& ierr,
                     int& nstem) {
  ierr = 0;
  nstem = 0;
}

}  // namespace planar
