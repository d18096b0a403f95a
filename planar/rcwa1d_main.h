// The main routine of the planar solver rcwa1d; returns the exit status of the run.
#pragma once

namespace planar {

int rcwa1d_main(int argc, char** argv);

}  // namespace planar
