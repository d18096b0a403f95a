// rcwa1d: diffraction by a one-dimensional grating in a thin-film stack, planar mount.
#include "numerics/lapack.h"
#include "planar/rcwa1d_main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // One BLAS thread: the eigen solver at the sizes of a run is slower threaded.
  numerics::lapack::use_single_thread();
  platform::exit_process(planar::rcwa1d_main(argc, argv));
}
