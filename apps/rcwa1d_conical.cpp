// rcwa1d_conical: diffraction by a one-dimensional grating in a thin-film stack, any azimuth.
#include "conical/rcwa1d_conical_main.h"
#include "numerics/lapack.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // One BLAS thread: the eigen solver at the sizes of a run is slower threaded.
  numerics::lapack::use_single_thread();
  platform::exit_process(conical::rcwa1d_conical_main(argc, argv));
}
