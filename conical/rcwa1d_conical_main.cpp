#include "conical/rcwa1d_conical_main.h"

#include "platform/platform.h"

namespace conical {

int rcwa1d_conical_main(int, char**) {
  platform::set_flush_to_zero();
  return 1;
}

}  // namespace conical
