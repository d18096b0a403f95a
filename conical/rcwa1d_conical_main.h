// The main routine of the conical solver rcwa1d_conical; returns the exit status.
#pragma once

namespace conical {

int rcwa1d_conical_main(int argc, char** argv);

}  // namespace conical
