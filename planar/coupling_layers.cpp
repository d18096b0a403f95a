#include <stdexcept>

#include "planar/stack_driver.h"

namespace planar {

// Placeholders until the coupling layers are built.
void join_profiled_interface(PlanarRun&, cplx, cplx, bool, const RVector&, const RVector&, double,
                             double) {
  throw std::logic_error("profiled interfaces are not built yet");
}

void join_grating_layer(PlanarRun&, CMatrix&, CMatrix&, double, double) {
  throw std::logic_error("grating layers are not built yet");
}

}  // namespace planar
