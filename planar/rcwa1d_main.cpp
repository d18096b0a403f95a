#include "planar/rcwa1d_main.h"

#include "platform/platform.h"

namespace planar {

int rcwa1d_main(int, char**) {
  platform::set_flush_to_zero();
  return 1;
}

}  // namespace planar
