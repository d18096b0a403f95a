// rcwa1d_conical: diffraction by a one-dimensional grating in a thin-film stack, any azimuth.
#include "conical/rcwa1d_conical_main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::exit_process(conical::rcwa1d_conical_main(argc, argv));
}
