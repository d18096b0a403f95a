// rcwa1d: diffraction by a one-dimensional grating in a thin-film stack, planar mount.
#include "planar/rcwa1d_main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::exit_process(planar::rcwa1d_main(argc, argv));
}
