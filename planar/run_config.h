// The run scalars of a planar (and conical) run: the command line, the input file,
// the stack-file head and the output-control file. Angles are as read (degrees)
// until the console summary converts theta_i to radians.
#pragma once

#include <complex>
#include <string>

#include "materials_io/file_names.h"

namespace planar {

using cplx = std::complex<double>;

// The kinds of layer that a stack holds, as far as they set what a run needs beyond its
// whole-run arrays: found by the read of the stack's records ahead of the output
// initialisation.
struct StackKinds {
  bool profiled = false;     // a profiled interface (types 2, 3)
  bool grating = false;      // an unslanted grating layer (types 4, 5)
  bool slanted = false;      // a slanted grating layer
  long long max_values = 0;  // most points, segments or samples of one record
  long long coupling = 0;    // layers that couple the orders (types 2 to 5)
};

struct RunConfig {
  // Command line.
  int nargs = 0;  // number of command-line arguments given
  double param[2] = {0.0, 0.0};
  int param_sel[2] = {0, 0};
  int npar = 1;
  int iter = 0;

  // Input file.
  int iomin = 0;
  int iomax = 0;
  int n = 0;  // iomax - iomin + 1
  double theta_i = 0.0;
  double phi_i = 0.0;
  double lambda = 0.0;
  bool pol_te = false;
  bool pol_tm = false;
  int ipol = 0;  // 1 both, 2 TE only, 3 TM only, 0 neither

  // Stack-file head.
  double perd = 0.0;
  int nlayer = 0;
  cplx nk_sup;
  double k0 = 0.0;
  double k0sq = 0.0;
  cplx eps_sup;  // k0^2 (n + ik)^2
  double d_sup = 0.0;
  std::string stack_name = materials_io::make_name("");
  StackKinds kinds;  // filled by the read of the stack ahead of the output initialisation

  // Output-control file.
  bool lfout = false;
  int iout = 0;
  bool l_info = false;
  std::string fname_out = materials_io::make_name("");
  int i_eff = 0;
  bool lpercent = false;
  int ordmin_r = 0, ordmin_t = 0;
  int ordmax_r = 0, ordmax_t = 0;
  std::string out_mat[4] = {materials_io::make_name(""), materials_io::make_name(""),
                            materials_io::make_name(""), materials_io::make_name("")};
  int i_format = 0;
  bool lproject = false;
  std::string fname_project = materials_io::make_name("");
  int nstem = 0;  // position of the first pair of blanks in fname_out (1-based)
};

}  // namespace planar
