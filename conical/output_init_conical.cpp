#include "conical/output_init_conical.h"

namespace conical {

// Placeholder until the conical output initialisation is built.
void init_output_conical(int, int, int, int, int, int, const std::string&, int& ierr,
                         int& nstem) {
  ierr = 0;
  nstem = 0;
}

}  // namespace conical
